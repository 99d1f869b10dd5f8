/*
 * Reads the start-up options with a parser local to the call and reduces the code page asked for
 * to its number.
 */
#include "qt/commandline.h"

#include <QCommandLineOption>
#include <QCommandLineParser>

#include <stdexcept>

#include "commands/codepagetable.h"
#include "platform/qt/codepage.h"

namespace varnel::qt {

std::optional<unsigned> CodePageFromArguments(const QStringList& arguments) {
    QCommandLineParser parser;
    const QCommandLineOption codePage(
        QStringLiteral("code-page"),
        QStringLiteral("Start with code page CP: %1.").arg(QString::fromStdString(app::CodePageOptionHelp(false))),
        QStringLiteral("CP"));
    parser.addOption(codePage);
    const QCommandLineOption help = parser.addHelpOption();
    // Unlike process(), parse() neither prints nor exits on an error, so the caller gets to handle
    // it.
    if (!parser.parse(arguments)) throw std::invalid_argument(parser.errorText().toStdString());
    // Ends the process, so with --help the value of --code-page is never looked at.
    if (parser.isSet(help)) parser.showHelp();
    if (!parser.isSet(codePage)) return std::nullopt;
    return qt::MakeCodePage(parser.value(codePage).toStdString())->Number();
}

}  // namespace varnel::qt
