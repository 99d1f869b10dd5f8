#pragma once
// What the text area offers when its selection is copied, dragged or becomes
// the X primary selection: the selected text as plain text, made only when a
// program asks for it. Qt's own offer turns the whole selection into HTML and
// OpenDocument as soon as anybody asks which formats it has, which takes
// seconds on a large selection, and holds the text twice more. A copy of
// plaintext carries the hint that clipboard managers honour.

#include <QMimeData>
#include <QString>
#include <QStringList>
#include <QTextDocumentFragment>
#include <QVariant>

#include <utility>

namespace varnel::qt {

// Marks data as a copy of a secret (plaintext, a key) with the hint that
// clipboard managers honour: "x-kde-passwordManagerHint": "secret".
void MarkSecret(QMimeData& data);

class SelectionData final : public QMimeData {
    Q_OBJECT

public:
    // secret: the text is plaintext, which clipboard managers are asked to
    // keep out of their history ("x-kde-passwordManagerHint": "secret", as
    // password managers' copies say).
    SelectionData(QTextDocumentFragment selection, bool secret) : selection_(std::move(selection)), secret_(secret) {}

    // Whether the selected text holds text, which is short (a key): the
    // selection is read for it without a copy that outlives the question.
    bool Holds(const QString& text) const;

    bool hasFormat(const QString& mimeType) const override;
    QStringList formats() const override;

protected:
    QVariant retrieveData(const QString& mimeType, QMetaType type) const override;

private:
    QTextDocumentFragment selection_;
    bool secret_;
};

}  // namespace varnel::qt
