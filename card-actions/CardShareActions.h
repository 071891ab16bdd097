#pragma once

#include "ClipType.h"
#include "Result.h"

#include <QPointer>
#include <QString>
#include <QStringView>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

namespace pinora {

class CardCopyFeedback;
class ClipCard;
class Pasteboard;

// What the desktop offers in place of a share sheet, for a card's share file (made by
// CardCopyFeedback::prepareShareFile for images and files, written from the content for
// text): export to a chosen path, open with the default application, show in the file
// manager, or put the file on the clipboard. The card menu of the grid and the editor
// both share through here.
namespace CardShareActions {

// What leaves the program: the image's file, another binary card's stored file, the rich
// text's HTML, or the card's text.
enum class Form { image, file, richText, text };

// What decides whether and how a card is shared.
struct Facts {
    ClipType type = ClipType::text;
    QString previewText;
    bool contentIsEmpty = false;
    // The card's full-size file is in the local image store.
    bool originalIsStored = false;
};

// None when the card has nothing to share: a file card whose file is not here, rich text
// without readable text, an empty text.
std::optional<Form> formOf(const Facts& facts);

enum class Way { exportFile, open, showInFolder, copyFile };
// "export", "open", "showInFolder" or "copyFile", as the views name them.
std::optional<Way> wayNamed(QStringView name);

// What a share goes through. The feedback shows the making of an image or file card's
// share file on the card; `pasteboard` takes the file for copyFile.
struct Services {
    QPointer<CardCopyFeedback> feedback;
    Pasteboard* pasteboard = nullptr;
    QString root;
};

struct Outcome {
    // For exportFile: the share file, to be exported where the user chooses.
    std::optional<QString> exportFile;
    // The localisation key of what went wrong; empty when nothing did.
    QString problem;
    // The problem already shows on the card itself, as the copy feedback's shareFailed.
    bool shownOnCard = false;
};

// Makes the card's share file and takes it the chosen way. A card that is gone, or a
// share file a newer copy took over from, ends with nothing to do and no problem.
QCoro::Task<Outcome> share(std::shared_ptr<ClipCard> card, Way way, Services services);

// The file a chosen destination names: a local file URL, or a name typed into the file
// chooser, which it may hand back bare (no scheme, relative) and which then names a file
// in `folder`, the folder the chooser showed. None when it names no file on this machine.
std::optional<QString> destinationPath(const QUrl& destination, const QUrl& folder);
// The name of the file a chosen destination names, as a question about it shows it.
QString destinationName(const QUrl& destination, const QUrl& folder);

// Whether an export may take the place of a file already at its destination: only once the
// user agreed to replace it. Kept, a file there (even one that appeared after the user
// chose the place) stops the export with nothing written.
enum class Existing { keep, replace };

// What exportToPlace gives back when it kept a file already at the destination: the view
// asks whether to replace it.
inline constexpr char existsProblem[] = "share.export.exists";

// Copies the share file to the file `destination` names (see destinationPath) off the
// calling thread; the localisation key of the problem, empty only when it was written,
// existsProblem when a file kept was in the way. A destination that names no local file is
// a problem too: the user chose it, and nothing was written.
QCoro::Task<QString> exportToPlace(QString shareFile, QUrl destination, QUrl folder = {},
                                   Existing existing = Existing::keep);

// Copies the share file to `destination`: replacing what is there in one step, or kept,
// into a file created there only when none was (EEXIST when one is).
Status exportTo(const QString& shareFile, const QString& destination, Existing existing);

// Never for programs, scripts or desktop entries.
Status openWithDefaultApplication(const QString& shareFile);

QCoro::Task<Status> showInFolder(QString shareFile);

// The file as a file URL (a text/uri-list for other programs); whether it was written.
bool copyFile(const QString& shareFile, Pasteboard& pasteboard);

} // namespace CardShareActions
} // namespace pinora
