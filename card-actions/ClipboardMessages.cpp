/*
 * Maps the outcome of a capture to a toast: a key, a tone and, where the text needs them, a count
 * or arguments. The wording follows the kind of outcome, whether the content was pasted or
 * dropped, and whether a full disk was the cause. message() covers a single outcome and leaves the
 * lookup to ToastText::text(), while partlySaved() joins a success with the refusals beside it and
 * so looks up its parts straight away.
 */
#include "ClipboardMessages.h"

#include "ImageUtils.h"
#include "L10n.h"

#include <QLocale>

namespace pinora {

QString ToastText::text() const
{
    // The count is tested first, so arguments set beside it are ignored. A count of 0 still takes
    // this branch, because the test asks whether a number is present, not whether it is nonzero.
    if (count)
        return l10n::tr(key, *count);
    if (arguments.isEmpty())
        return l10n::text(key);
    QVariantList values;
    for (const QString& argument : arguments)
        values.append(argument);
    return l10n::format(key, values);
}

namespace ClipboardMessages {

namespace {

// Builds the key from verb and noun: an image from a drop gives "toast.addedImage", a link from
// the clipboard "toast.pastedLink". The full keys are not spelled out here, so renaming one in the
// string table means changing the parts.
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

// The noun of an item of a type in "The %@ wasn't saved".
QString itemNoun(ClipType type)
{
    switch (type) {
    case ClipType::text:
        return l10n::text(QStringLiteral("toast.item.text"));
    case ClipType::link:
        return l10n::text(QStringLiteral("toast.item.link"));
    case ClipType::richText:
        return l10n::text(QStringLiteral("toast.item.richText"));
    case ClipType::image:
        return l10n::text(QStringLiteral("toast.item.image"));
    case ClipType::color:
        return l10n::text(QStringLiteral("toast.item.color"));
    // Leaves the switch for the shared fallback, which also serves a value outside the enum.
    case ClipType::other:
        break;
    }
    return l10n::text(QStringLiteral("toast.item.other"));
}

// Sizes as the desktop shows them, in decimal units ("21.0 MB").
QString dataSize(qint64 bytes)
{
    // Units step by 1000, not 1024, so 1,500,000 bytes reads as 1.5 MB, with the decimal separator
    // of the default locale.
    return QLocale().formattedDataSize(bytes, 1, QLocale::DataSizeSIFormat);
}

// Why an item was refused, as the end of "… wasn't saved: %@".
QString reason(const ClipboardCapture::Outcome& outcome)
{
    using Kind = ClipboardCapture::Outcome::Kind;
    // Tested before the kind, so a full disk is named whatever kind of outcome it led to.
    if (outcome.cause() == ClipboardCapture::Outcome::Cause::diskFull)
        return l10n::text(QStringLiteral("toast.reason.diskFull"));
    switch (outcome.kind()) {
    case Kind::imageTooLarge:
        // The size given is the limit, not that of the refused image.
        return l10n::tr(QStringLiteral("toast.reason.imageTooBig %@"),
                        dataSize(ImageUtils::maxImageBytes));
    case Kind::contentTooLarge:
        return l10n::text(QStringLiteral("toast.reason.contentTooBig"));
    default:
        break;
    }
    return l10n::text(QStringLiteral("toast.reason.notStored"));
}

} // namespace

ToastText partlySaved(const ToastText& saved, const QList<ClipboardCapture::Refusal>& refused)
{
    // One sentence per reason, in the order the reasons were first met.
    QStringList reasons;
    // Runs parallel to reasons: types[i] holds the items refused for reasons[i]. An image too
    // large, a text hitting a full disk and a second image too large give two reasons with the
    // types [image, image] and [text], hence one counted sentence for 2 items and one naming the
    // text.
    QList<QList<ClipType>> types;
    for (const ClipboardCapture::Refusal& refusal : refused) {
        const QString why = reason(refusal.outcome);
        // Reasons are compared by their localised wording, so different outcomes that read the
        // same share one sentence.
        const qsizetype at = reasons.indexOf(why);
        if (at < 0) {
            reasons.append(why);
            types.append({refusal.type});
        } else {
            types[at].append(refusal.type);
        }
    }
    QStringList sentences;
    for (qsizetype i = 0; i < reasons.size(); ++i) {
        sentences.append(types.at(i).size() == 1
                             ? l10n::tr(QStringLiteral("toast.notSaved %@ %@"),
                                        itemNoun(types.at(i).first()), reasons.at(i))
                             : l10n::tr(QStringLiteral("toast.notSavedMultiple %lld %@"),
                                        qint64(types.at(i).size()), reasons.at(i)));
    }
    // Both arguments are finished text in the language current at this call; only the frame around
    // them is looked up later.
    return {QStringLiteral("toast.partlySaved %@ %@"), std::nullopt, ToastTone::problem,
            {saved.text(), sentences.join(QLatin1Char(' '))}};
}

ToastText message(const ClipboardCapture::Outcome& outcome, CaptureSource source)
{
    using Kind = ClipboardCapture::Outcome::Kind;
    const bool drop = source == CaptureSource::drop;
    const bool diskFull = outcome.cause() == ClipboardCapture::Outcome::Cause::diskFull;
    auto problem = [](const char* key) {
        return ToastText{QString::fromLatin1(key), std::nullopt, ToastTone::problem};
    };
    switch (outcome.kind()) {
    case Kind::captured:
        // The type is dereferenced directly, so a captured outcome must carry one.
        return {capturedKey(*outcome.capturedType(), source), std::nullopt, ToastTone::done};
    case Kind::empty:
        return problem(drop ? "toast.dropEmpty" : "toast.clipboardEmpty");
    case Kind::imageTooLarge:
        return {QStringLiteral("toast.imageTooBig %@"), std::nullopt, ToastTone::problem,
                {dataSize(ImageUtils::maxImageBytes)}};
    case Kind::contentTooLarge:
        return problem("toast.contentTooBig");
    case Kind::imageFailed:
        return problem(diskFull ? "toast.imageFailed.diskFull" : "toast.imageFailed");
    case Kind::saveFailed:
        return problem(diskFull ? "toast.saveFailed.diskFull" : "common.saveFailed");
    case Kind::libraryMissing:
        return problem("toast.libraryMissing");
    case Kind::unsupportedFile:
        return problem(drop ? "toast.dropUnsupportedFile" : "toast.unsupportedFile");
    case Kind::fileUnreadable:
        return problem(drop ? "toast.dropFileUnreadable" : "toast.fileUnreadable");
    case Kind::clipboardUnreadable:
        return problem(drop ? "toast.dropUnreadable" : "toast.clipboardUnreadable");
    }
    // The switch has no default, which lets a compiler that checks enum switches point out a kind
    // added later; this line answers for values it does not list.
    return problem("common.saveFailed");
}

} // namespace ClipboardMessages
} // namespace pinora
