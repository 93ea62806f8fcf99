#pragma once
// The Bind Manuscript sheet: the user picks a tag or a book note and the manuscript's options,
// and "Bind…" asks where to save, gathers the notes, binds them and writes the file, then shows it
// in the file manager and closes. The index reads, the binding and the write run off the main
// thread; every failure is an alert on the sheet, which stays open.

#include "QHCore/Bind/QHBindEngine.h"
#include "QHCore/Bind/QHBindGather.h"
#include "QHCore/Bind/QHBindNoteRole.h"
#include "QHCore/Bind/QHBindSpec.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QUuid>
#include <QWidget>

#include <functional>
#include <optional>
#include <variant>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;

class QHBindSheetViewController : public QWidget {
    Q_OBJECT
public:
    struct TagSource {
        QString path;
    };
    struct BookSource {
        QUuid id;
        QString title;
    };
    using BindSource = std::variant<TagSource, BookSource>;

    // The Output format popup's choice, items 0 to 3.
    enum class BindFormat { pdf, docx, epub, html };
    static QString fileExtension(BindFormat format);

    // What the sheet asks of the application: where to save (title, proposed file name, name
    // filter; none when cancelled), and showing the written file.
    struct Services {
        std::function<std::optional<QString>(const QString &title, const QString &name, const QString &filter)>
            askForPath;
        std::function<void(const QString &path)> reveal;
    };
    static Services &services();

    // A writer of a format whose item is offered: writes the manuscript at the path, throwing a
    // QHError with the user's sentence. Without one the format's item is disabled.
    struct Job {
        QList<QHBindNoteInput> notes;
        QHBindSpec spec;
        QString sourceName;
        QString author;
        QString html;
        QString path;
        // The active collection's folder, whose attachments the manuscript's pictures come from;
        // empty without one.
        QString collectionRoot;
        // Whether pictures from the web may load ("showExternalImages").
        bool showExternalImages = false;
        // The notes' diagrams as pictures, for writers that lay out the notes themselves.
        QHBindEngine::MermaidRenders renders;
    };
    using FormatWriter = std::function<void(const Job &job)>;
    static void setFormatWriter(BindFormat format, FormatWriter writer);
    // The registered writer of a format; none when the format cannot be written here. The
    // single-note exports write through the same writers.
    static FormatWriter formatWriter(BindFormat format);
    // The manuscript of the notes as one HTML document, its code coloured when the style asks.
    // Blocks on the web engine: call it off the main thread.
    static QString boundHTML(const QList<QHBindNoteInput> &notes, const QHBindSpec &spec, const QString &sourceName,
        const QString &author, const QDateTime &date, const QHBindEngine::MermaidRenders &renders);

    explicit QHBindSheetViewController(
        const std::optional<QString> &initialTag = std::nullopt, QWidget *parent = nullptr);
    ~QHBindSheetViewController() override;

    std::optional<QString> initialTag;
    // The tags and book notes offered, in popup order; empty until the index has answered.
    QStringList allLeafTags;
    QList<QHBindGather::BookNote> allBookNotes;
    const QString sourcePlaceholder = QStringLiteral("\u2014 None \u2014");
    const QList<QHBindSpec> availableStyles = QHBindSpec::iOSStyles();

    bool hasLoaded() const { return m_loaded; }
    bool isBusy() const { return m_busy; }
    std::optional<QString> selectedTag() const;
    std::optional<QHBindGather::BookNote> selectedBookNote() const;
    QHBindSpec currentSpec() const;
    BindFormat currentFormat() const;
    QString statusText() const;

    // The controls, for the sheet's own layout and for tests.
    QComboBox *tagPopup = nullptr;
    QComboBox *bookPopup = nullptr;
    QComboBox *stylePopup = nullptr;
    QComboBox *themePopup = nullptr;
    QComboBox *chapterStylePopup = nullptr;
    QComboBox *pageSizePopup = nullptr;
    QComboBox *marginPopup = nullptr;
    QComboBox *orientationPopup = nullptr;
    QLineEdit *authorField = nullptr;
    QComboBox *formatPopup = nullptr;
    QCheckBox *tocCheckbox = nullptr;
    QCheckBox *keepTasksCheckbox = nullptr;
    QComboBox *headerFooterPopup = nullptr;
    QComboBox *paragraphStylePopup = nullptr;
    QComboBox *footnotePlacementPopup = nullptr;
    QPushButton *bindButton = nullptr;
    QPushButton *cancelButton = nullptr;
    QProgressBar *progressIndicator = nullptr;
    QLabel *statusLabel = nullptr;

    void bindClicked();
    void cancelClicked();
    // One run to the chosen path.
    void runBind(const QString &path, const BindSource &source, const QHBindSpec &spec, const QString &author,
        BindFormat format);

signals:
    void loaded();
    // A run ended: written, or failed with the alert shown.
    void runFinished(bool written);

private:
    void buildView();
    void populatePopups(const QStringList &tags, const QList<QHBindGather::BookNote> &books);
    void loadRememberedAuthor();
    void tagPopupChanged(int index);
    void bookPopupChanged(int index);
    void updateBindButton();
    void setBusy(bool busy, const QString &status);
    void showError(const QString &message);
    // After the diagrams: the binding, then the chosen format's writer.
    void assemble(const QList<QHBindNoteInput> &notes, const QString &path, const QHBindSpec &spec,
        const QString &author, BindFormat format, const QString &sourceName,
        const QHBindEngine::MermaidRenders &renders);
    void finishRun(const std::optional<QString> &failure, const QString &path);
    void dismiss();

    bool m_loaded = false;
    bool m_busy = false;
};
