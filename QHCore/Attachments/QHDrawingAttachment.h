#pragma once
// The names of a drawing's files in the attachments folder: the PNG picture that notes show and
// the stroke files ("sidecars") beside it that share its stem, and the rules that keep them
// together when the picture is renamed or deleted. Pure name rules: where a file must be present,
// the caller passes the test.

#include <QList>
#include <QMap>
#include <QPair>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace QHDrawingAttachment {

inline const QString sidecarExtension = QStringLiteral("drawing");
inline const QString paperKitExtension = QStringLiteral("paperkit");
inline const QStringList inkExtensions { QStringLiteral("drawing"), QStringLiteral("paperkit") };
inline const QString renderedExtension = QStringLiteral("png");
inline const QString generatedNamePrefix = QStringLiteral("drawing-");

// The two stroke forms; the first is the live ink when both are present.
enum class Ink { paperKit, pencilKit };

// Posted after a drawing's files were written; user info "filename": the picture's name.
inline const QString drawingUpdatedNotification = QStringLiteral("qhDrawingUpdated");

using NameTest = std::function<bool(const QString &name)>;
using Move = QPair<QString, QString>;

bool isSidecar(const QString &name);
QString renderedName(const QString &sidecar);
QString sidecarName(const QString &rendered);
QString paperKitName(const QString &rendered);
QString inkName(const QString &rendered, Ink ink);
// The ".drawing" then the ".paperkit" name of the picture's stem.
QStringList sidecarNames(const QString &rendered);
bool canHaveSidecar(const QString &name);
// A sidecar's picture name; any other name itself.
QString effectiveName(const QString &name);
// "drawing-" and eight lower-case hexadecimal digits of a new random UUID.
QString generatedStem();
bool hasGeneratedName(const QString &name);

// The live ink of the picture by the presence test: the PaperKit sidecar before the PencilKit one;
// none for a name that is not a PNG, without asking the test.
std::optional<Ink> liveInk(const QString &rendered, const NameTest &isHere);
// The same for a picture's path: the live sidecar's path in the picture's folder with its ink,
// the test asked with paths.
std::optional<QPair<QString, Ink>> liveInkFile(const QString &picture, const NameTest &isHere);

// The sidecars in the list whose picture is in the list too; listings leave these out.
QSet<QString> hiddenSidecars(const QStringList &names);
// The counts with every sidecar of the list given its picture's count (0 when it has none).
QMap<QString, int> propagatingSidecarCounts(const QMap<QString, int> &counts, const QStringList &names);

// The sidecar moves (from, to) that go with renaming the picture: empty when there is nothing to
// move, none when the rename must be refused (a drawing renamed to a name that is not a PNG, or a
// sidecar's new name taken).
std::optional<QList<Move>> sidecarMoves(const QString &oldName, const QString &newName, const NameTest &exists);

// Every name deleted together with the given one: a sidecar takes its picture and the other
// sidecar, a PNG picture its sidecars, any other file only itself.
QStringList pairedNames(const QString &deleting);

} // namespace QHDrawingAttachment
