/*
 * Answers requests from the stored fragment: formats names what is offered, hasFormat follows it,
 * and retrieveData converts the selection at each request for text.
 */
#include "qt/selectiondata.h"

#include "cipher/wipe.h"
#include "platform/qt/qtwipe.h"

namespace varnel::qt {
namespace {

const QString kPlainText = QStringLiteral("text/plain");
const QString kPasswordManagerHint = QStringLiteral("x-kde-passwordManagerHint");

const QByteArray kSecret = QByteArrayLiteral("secret");

}  // namespace

void MarkSecret(QMimeData& data) { data.setData(kPasswordManagerHint, kSecret); }

bool SelectionData::Holds(const QString& text) const {
    // Every string contains the empty one, which would otherwise count as held.
    if (text.isEmpty()) return false;
    QString selected = selection_.toRawText();
    const ScopeGuard wipeSelected([&selected]() noexcept { qt::WipeText(selected); });
    // Containment counts both ways: for "abcd", a selection of "bc" is a match too, but an empty
    // selection is not.
    return selected.contains(text) || (!selected.isEmpty() && text.contains(selected));
}

bool SelectionData::hasFormat(const QString& mimeType) const { return formats().contains(mimeType); }

QStringList SelectionData::formats() const {
    if (secret_) return {kPlainText, kPasswordManagerHint};
    return {kPlainText};
}

QVariant SelectionData::retrieveData(const QString& mimeType, QMetaType type) const {
    if (mimeType == kPlainText) return selection_.toPlainText();
    // Keeps in step with formats, which names the hint only for a secret.
    if (secret_ && mimeType == kPasswordManagerHint) return kSecret;
    return QMimeData::retrieveData(mimeType, type);
}

}  // namespace varnel::qt
