#include "ClipboardMessages.h"

#include "L10n.h"

namespace pinora {

QString ToastText::text() const
{
    return count ? l10n::tr(key, *count) : l10n::text(key);
}

namespace ClipboardMessages {

namespace {

QString capturedKey(ClipType type, CaptureSource source)
{
    const QString verb =
        source == CaptureSource::clipboard ? QStringLiteral("pasted") : QStringLiteral("added");
    QString noun;
    switch (type) {
    case ClipType::text:
        noun = QStringLiteral("Text");
        break;
    case ClipType::link:
        noun = QStringLiteral("Link");
        break;
    case ClipType::richText:
        noun = QStringLiteral("RichText");
        break;
    case ClipType::image:
        noun = QStringLiteral("Image");
        break;
    case ClipType::color:
        noun = QStringLiteral("Color");
        break;
    case ClipType::other:
        noun = QStringLiteral("Other");
        break;
    }
    return QStringLiteral("toast.") + verb + noun;
}

} // namespace

ToastText message(const ClipboardCapture::Outcome& outcome, CaptureSource source)
{
    using Kind = ClipboardCapture::Outcome::Kind;
    const bool drop = source == CaptureSource::drop;
    auto problem = [](const char* key) {
        return ToastText{QString::fromLatin1(key), std::nullopt, ToastTone::problem};
    };
    switch (outcome.kind()) {
    case Kind::captured:
        return {capturedKey(*outcome.capturedType(), source), std::nullopt, ToastTone::done};
    case Kind::empty:
        return problem(drop ? "toast.dropEmpty" : "toast.clipboardEmpty");
    case Kind::imageTooLarge:
        return problem("toast.imageTooBig");
    case Kind::contentTooLarge:
        return problem("toast.contentTooBig");
    case Kind::imageFailed:
        return problem("toast.imageFailed");
    case Kind::saveFailed:
        return problem("common.saveFailed");
    case Kind::libraryMissing:
        return problem("toast.libraryMissing");
    case Kind::unsupportedFile:
        return problem(drop ? "toast.dropUnsupportedFile" : "toast.unsupportedFile");
    case Kind::fileUnreadable:
        return problem(drop ? "toast.dropFileUnreadable" : "toast.fileUnreadable");
    case Kind::clipboardUnreadable:
        return problem(drop ? "toast.dropUnreadable" : "toast.clipboardUnreadable");
    }
    return problem("common.saveFailed");
}

} // namespace ClipboardMessages
} // namespace pinora
