#pragma once
// The program's command line: "--code-page CP" starts the window with
// another code page than Thai (874).

#include <QStringList>

#include <optional>

namespace varnel::qt {

// The code page that the arguments (the program's name first) ask for, if
// they ask for one. Throws std::invalid_argument, saying what is wrong and
// what the option takes, for an unknown option or code page. "--help"
// prints the usage and exits, as Qt's parser does.
std::optional<unsigned> CodePageFromArguments(const QStringList& arguments);

}  // namespace varnel::qt
