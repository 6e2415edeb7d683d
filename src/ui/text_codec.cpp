#include "ui/text_codec.h"

#include "diag/cp1252.h"

#include <QStringDecoder>

namespace selvane::ui {

QString from_cp1252(std::string_view text) {
    return QString::fromStdString(cp1252_to_utf8(text));
}

std::string to_cp1252(const QString& text) {
    return utf8_to_cp1252(text.toStdString());
}

QString from_report_text(std::string_view text) {
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString decoded = utf8.decode(QByteArrayView(text.data(), static_cast<qsizetype>(text.size())));
    return utf8.hasError() ? from_cp1252(text) : decoded;
}

} // namespace selvane::ui
