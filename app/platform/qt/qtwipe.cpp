/*
 * Overwrites a solely owned buffer through SecureWipe, then leaves the caller's variable empty.
 */
#include "platform/qt/qtwipe.h"

#include "cipher/wipe.h"

namespace varnel::qt {

void WipeBytes(QByteArray& bytes) noexcept {
    if (bytes.isDetached()) SecureWipe(bytes.data(), static_cast<std::size_t>(bytes.size()));
    bytes = QByteArray();
}

void WipeText(QString& text) noexcept {
    // size() leaves out spare capacity, so PieceDecoder::Wipe resizes a shortened text back up
    // first.
    if (text.isDetached()) SecureWipe(text.data(), static_cast<std::size_t>(text.size()) * sizeof(QChar));
    text = QString();
}

}  // namespace varnel::qt
