/*
 * Builds the Export tab and ties each control to one setting. A user's change goes straight to the
 * settings through the control's callback, and refresh(), which is also handed to follow(), copies
 * the stored values back into the controls. The destination takes another path: its text is held
 * in m_destinationPath, which loadDestination() fills when the pane is shown and
 * chooseDestination() fills after a pick, and refresh() leaves it alone. The controls are created
 * in the constructor before the first refresh(), which uses their pointers unchecked.
 */
#include "ExportSettingsView.h"

#include "QHCore/Collections/QHCollectionStore.h"
#include "QHPlatform/QHFolderBookmark.h"
#include "QHPlatform/QHRelativeDateFormatter.h"
#include "Quillhive/Settings/QHEditorSettings.h"
#include "Quillhive/SettingsWindow/QHSettingsForm.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QResizeEvent>
#include <QSignalBlocker>

using namespace QHSettingsForm;

namespace {

// One line of text shortened in the middle when it does not fit; the whole text as its tooltip.
class MiddleElidedLabel : public QLabel {
public:
    explicit MiddleElidedLabel(QWidget *parent)
        : QLabel(parent)
    {
        // A folder name may hold characters that look like markup, so the path is drawn as plain
        // text.
        setTextFormat(Qt::PlainText);
        setMinimumWidth(40);
        // The horizontal size hint is ignored, so a long path cannot widen the pane; the layout
        // decides the width and the text is cut to it.
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    }
    // The tooltip and the accessible name get the whole text because QLabel's own text() holds
    // just the shortened form. m_full is set before elide(), which reads it.
    void setFullText(const QString &text)
    {
        m_full = text;
        setToolTip(text);
        setAccessibleName(text);
        elide();
    }
    QString fullText() const { return m_full; }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QLabel::resizeEvent(event);
        // The cut starts again from m_full, not from the text on show, so widening the label
        // brings back characters that a narrower width had dropped.
        elide();
    }

private:
    void elide() { setText(fontMetrics().elidedText(m_full, Qt::ElideMiddle, std::max(width(), 40))); }
    QString m_full;
};

// Selects the item of the value; a value no item has selects none.
void selectValue(QComboBox *box, qint64 value)
{
    // Signals are held back while a stored value is put in, so reading a setting cannot pass for a
    // change of it.
    const QSignalBlocker blocker(box);
    // findData() gives -1 for a value without an item, and index -1 clears the selection. With the
    // retention items 3, 5, 10 and 20, a stored 7 leaves the box blank and the setting as it is.
    box->setCurrentIndex(box->findData(int(value)));
}

} // namespace

QString ExportSettingsView::frequencyCaption(int rawValue)
{
    // A number that stands for no frequency is captioned as weekly instead of leaving the line
    // blank.
    switch (QHExportFrequencies::fromRawValue(rawValue).value_or(QHExportFrequency::weekly)) {
    case QHExportFrequency::daily:
        return QStringLiteral("Exports once per day when the app is open");
    case QHExportFrequency::weekly:
        return QStringLiteral("Exports once per week when the app is open");
    case QHExportFrequency::onQuit:
        return QStringLiteral("Exports every time you quit the app");
    }
    return {};
}

// One list supplies both the labels and the item values of the pop-up, so the two cannot drift
// apart. It is static, which keeps the returned reference valid.
const QList<int> &ExportSettingsView::retentionChoices()
{
    static const QList<int> choices { 3, 5, 10, 20 };
    return choices;
}

// Returns a changeable reference to one function shared by the whole process; assigning to it
// replaces the dialog for every view from then on.
ExportSettingsView::FolderChooser &ExportSettingsView::folderChooser()
{
    static FolderChooser chooser = [](QWidget *parent) -> std::optional<QString> {
        const QString folder = QFileDialog::getExistingDirectory(parent, QStringLiteral("Choose Export Destination"));
        // QFileDialog reports a cancelled dialog as an empty string, which becomes "none" here.
        if (folder.isEmpty())
            return std::nullopt;
        return folder;
    };
    return chooser;
}

ExportSettingsView::ExportSettingsView(const QHPreferencesContext &context, QWidget *parent)
    : QWidget(parent)
    , m_context(context)
{
    // Taken from m_context and not from the parameter, because the callbacks below capture this
    // reference and run long after the constructor has returned.
    QHEditorSettings &settings = m_context.settings;
    QVBoxLayout *form = column(this);

    QGroupBox *manual = section(form, QStringLiteral("Manual Export"));
    addHelp(manual,
        QStringLiteral("Use File → Export Collection… to export the current collection as a portable zip archive of "
                       "clean markdown files."));

    QGroupBox *scheduled = section(form, QStringLiteral("Scheduled Export"));
    m_enabled = addSwitch(scheduled, QStringLiteral("Enable scheduled export"), {},
        [&settings](bool on) { settings.setScheduledExportEnabled(on); });
    // The rows under the switch, in a group of their own so that they show with it.
    auto *rowsBox = new QGroupBox(scheduled);
    rowsBox->setFlat(true);
    rowsBox->setStyleSheet(QStringLiteral("QGroupBox { border: none; margin: 0; padding: 0; }"));
    new QVBoxLayout(rowsBox);
    rows(rowsBox)->setContentsMargins(0, 0, 0, 0);
    rows(scheduled)->addWidget(rowsBox);
    // refresh() shows or hides this one box, and the rows inside follow it without being handled
    // singly.
    m_scheduled = rowsBox;

    auto *destinationRow = new QWidget(rowsBox);
    auto *destinationLayout = new QHBoxLayout(destinationRow);
    destinationLayout->setContentsMargins(0, 0, 0, 0);
    auto *destinationColumn = new QVBoxLayout;
    destinationColumn->setSpacing(2);
    destinationColumn->addWidget(new QLabel(QStringLiteral("Destination"), destinationRow));
    auto *path = new MiddleElidedLabel(destinationRow);
    path->setFont(smallFont(path->font()));
    path->setForegroundRole(QPalette::PlaceholderText);
    // The member is a plain QLabel pointer, but loadDestination() and chooseDestination() cast it
    // to MiddleElidedLabel; it must keep pointing to one.
    m_destination = path;
    destinationColumn->addWidget(path);
    // Stretch 1 gives the spare width to the path, so the button keeps its own size.
    destinationLayout->addLayout(destinationColumn, 1);
    m_choose = new QPushButton(QStringLiteral("Choose…"), destinationRow);
    connect(m_choose, &QPushButton::clicked, this, &ExportSettingsView::chooseDestination);
    destinationLayout->addWidget(m_choose);
    rows(rowsBox)->addWidget(destinationRow);

    // Labels and values pair up by position. The values are the raw numbers that fromRawValue()
    // turns into a frequency, so both lists must be reordered together.
    m_frequency = addPopUp(rowsBox, QStringLiteral("Frequency"),
        { QStringLiteral("Daily"), QStringLiteral("Weekly"), QStringLiteral("When Quitting") }, { 0, 1, 2 });
    // activated comes from a user's pick, not from setCurrentIndex(), so refresh() does not write
    // back what it has just read.
    connect(m_frequency, &QComboBox::activated, this, [this, &settings](int index) {
        if (const auto frequency = QHExportFrequencies::fromRawValue(m_frequency->itemData(index).toInt()))
            settings.setExportFrequency(*frequency);
    });
    m_frequencyCaption = addHelp(rowsBox, QString());
    m_allCollections = addSwitch(rowsBox, QStringLiteral("Include all collections"), {},
        [&settings](bool on) { settings.setExportAllCollections(on); });
    QStringList retentionLabels;
    for (int count : retentionChoices())
        retentionLabels.append(QString::number(count));
    m_retention = addPopUp(rowsBox, QStringLiteral("Keep recent exports"), retentionLabels, retentionChoices());
    connect(m_retention, &QComboBox::activated, this, [this, &settings](int index) {
        settings.setExportRetentionCount(m_retention->itemData(index).toInt());
    });
    addHelp(rowsBox, QStringLiteral("Older exports are automatically deleted from the destination folder."));
    m_lastExport = addHelp(rowsBox, QString());

    QGroupBox *sharing = section(form, QStringLiteral("Sharing"));
    m_stripTags = addSwitch(
        sharing, QStringLiteral("Strip tags"), {}, [&settings](bool on) { settings.setSharingStripTags(on); });
    m_flattenBacklinks = addSwitch(sharing, QStringLiteral("Flatten backlinks to plain text"), {},
        [&settings](bool on) { settings.setSharingFlattenBacklinks(on); });
    m_taskMode = addPopUp(sharing, QStringLiteral("Tasks"),
        { QStringLiteral("Keep all"), QStringLiteral("Strip metadata"), QStringLiteral("Strip entire lines") },
        { 0, 1, 2 });
    // The item value is converted first, and a number without a mode stores nothing.
    connect(m_taskMode, &QComboBox::activated, this, [this, &settings](int index) {
        if (const auto mode = QHMarkdownToHTML::taskExportMode(m_taskMode->itemData(index).toInt()))
            settings.setSharingTaskMode(*mode);
    });
    addHelp(sharing,
        QStringLiteral("These settings control what is included when you share or export a note as HTML, PDF, or "
                       "EPUB. The preview always shows the full note."));

    follow(this, settings, [this] { refresh(); });
    refresh();
}

void ExportSettingsView::registerPane()
{
    QHPreferencesWindowController::registerPane(QHPreferencesTab::exportTab,
        [](const QHPreferencesContext &context) -> QWidget * { return new ExportSettingsView(context); });
}

// The constructor does not look up the folder, so destinationPath() is empty until the pane is
// shown, loadDestination() is called or a folder is picked.
void ExportSettingsView::showEvent(QShowEvent *event)
{
    loadDestination();
    refresh();
    QWidget::showEvent(event);
}

void ExportSettingsView::loadDestination()
{
    // A folder that cannot be found leaves the path shown before.
    if (const std::optional<QString> folder = m_context.settings.exportDestinationPath())
        m_destinationPath = *folder;
    // "No folder selected" goes to the label alone; m_destinationPath stays empty, so callers can
    // still tell that no folder is known.
    static_cast<MiddleElidedLabel *>(m_destination)
        ->setFullText(m_destinationPath.isEmpty() ? QStringLiteral("No folder selected") : m_destinationPath);
}

void ExportSettingsView::chooseDestination()
{
    const std::optional<QString> folder = folderChooser()(window());
    if (!folder || folder->isEmpty())
        return;
    // The bookmark is made before anything is stored. If that fails, both the stored destination
    // and the path on show stay as they were.
    const std::optional<QByteArray> bookmark = QHFolderBookmark::create(*folder);
    if (!bookmark)
        return;
    m_context.settings.setExportDestinationBookmark(bookmark);
    m_destinationPath = *folder;
    static_cast<MiddleElidedLabel *>(m_destination)->setFullText(m_destinationPath);
}

void ExportSettingsView::refresh()
{
    const QHEditorSettings &settings = m_context.settings;
    const bool enabled = settings.scheduledExportEnabled();
    setChecked(m_enabled, enabled);
    m_scheduled->setVisible(enabled);
    selectValue(m_frequency, qint64(settings.exportFrequency()));
    // The caption is derived from the same setting as the pop-up, so the two change together in
    // one refresh.
    m_frequencyCaption->setText(frequencyCaption(int(settings.exportFrequency())));
    // Only with a choice to make; the stored value stays either way.
    m_allCollections->setVisible(QHCollectionStore::shared().collections().size() >= 2);
    setChecked(m_allCollections, settings.exportAllCollections());
    selectValue(m_retention, settings.exportRetentionCount());
    const std::optional<QDateTime> last = settings.lastScheduledExportDate();
    // Without a date the line is hidden and its old text left unread. With one, the relative time
    // is worked out at this moment and stands until the next refresh.
    m_lastExport->setVisible(last.has_value());
    if (last)
        m_lastExport->setText(
            QStringLiteral("Last export: ") + QHRelativeDateFormatter::full(*last, QDateTime::currentDateTimeUtc()));
    setChecked(m_stripTags, settings.sharingStripTags());
    setChecked(m_flattenBacklinks, settings.sharingFlattenBacklinks());
    selectValue(m_taskMode, qint64(settings.sharingTaskMode()));
}
