/*
 * Builds a form of editor preferences and writes edits straight back to storage, with no apply
 * step. The constructor creates the controls section by section, then refresh copies the stored
 * values into them, while the handlers write to QHEditorSettings or, for a few keys, directly to
 * QHUserDefaults. The four font roles share one layout routine and one font dialog, whose changes
 * go to whichever role chosenFontTarget last recorded. An empty face name stands for a role's
 * default face, and a code or comment size of 0 stands for the body's size, so these values must
 * be resolved before they reach a QFont or a slider.
 */
#include "QHEditorSettingsPane.h"

#include "QHCore/Rendering/QHHiddenMarkdown.h"
#include "QHPlatform/QHNotificationCenter.h"
#include "QHPlatform/QHUserDefaults.h"
#include "Quillhive/Settings/QHEditorSettings.h"

#include <QComboBox>
#include <QFontDatabase>
#include <QFontDialog>
#include <QFontInfo>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>

#include <cmath>

using namespace QHSettingsForm;

// Item data of the "Custom: …" entry in the design menus. It marks a face that is already stored,
// so the menu handler returns on it instead of saving it as a font name.
const QString QHEditorSettingsPane::customTag = QStringLiteral("__custom__");

namespace {

// Where the font dialog's changes are written. A null settings pointer means that no role is
// listening, and the dialog's handler then drops the change.
struct ChosenFontTarget {
    QHEditorSettings *settings = nullptr;
    QHEditorSettingsPane::FontRole role = QHEditorSettingsPane::FontRole::body;
};

// One target for the whole process, shared by openFontDialog, which sets it, and the dialog's
// handler, which reads it. It holds a raw pointer to the settings object and not to the pane, so
// that object must stay alive for as long as the dialog can report changes.
ChosenFontTarget &chosenFontTarget()
{
    static ChosenFontTarget target;
    return target;
}

// Gives one positive number for a font however its size was set. QFont reports -1 for the unit
// that is not in use: a font set to 14 pixels has a point size of -1, so the pixel branch returns
// 14.
double sizeOf(const QFont &font)
{
    if (font.pointSizeF() > 0)
        return font.pointSizeF();
    // QFontInfo describes the font that was actually matched, so it still yields a size when the
    // request carries neither unit.
    return font.pixelSize() > 0 ? font.pixelSize() : QFontInfo(font).pixelSize();
}

// Serves both as the group box title and as the accessible name of the design menu in that
// section.
QString sectionTitle(QHEditorSettingsPane::FontRole role)
{
    switch (role) {
    case QHEditorSettingsPane::FontRole::body:
        return QStringLiteral("Body");
    case QHEditorSettingsPane::FontRole::heading:
        return QStringLiteral("Heading");
    case QHEditorSettingsPane::FontRole::code:
        return QStringLiteral("Code Font");
    case QHEditorSettingsPane::FontRole::comment:
        return QStringLiteral("Comment Font");
    }
    // Reached only by a value outside the enum, since each role returns from the switch.
    return {};
}

// The line break in the body text matters: refresh splits there and makes two paragraphs, which is
// what lets the sample show line spacing.
QString sampleText(QHEditorSettingsPane::FontRole role)
{
    switch (role) {
    case QHEditorSettingsPane::FontRole::body:
        return QStringLiteral("The quick brown fox jumps over the lazy dog.\nABCDEFGHIJKLMNOPQRSTUVWXYZ 0123456789");
    case QHEditorSettingsPane::FontRole::heading:
        return QStringLiteral("Heading");
    case QHEditorSettingsPane::FontRole::code:
        return QStringLiteral("func example() { return 42 }");
    case QHEditorSettingsPane::FontRole::comment:
        return QStringLiteral("<!-- a note to my future self -->");
    }
    return {};
}

// A font as the dialog shows it: in points.
QFont inPoints(QFont font, double size)
{
    // Qt rejects point sizes of zero or less, so callers replace a stored 0 with the body size
    // before they come here. The font is a by-value copy, and the caller's own font keeps its
    // size.
    font.setPointSizeF(size);
    return font;
}

} // namespace

// Turns a stored face setting into a label. The tokens are matched exactly, including case, so
// "serif" becomes "Serif" while a family called "Georgia" comes back unchanged.
QString QHEditorSettingsPane::fontDisplayName(const QString &name, const QString &fallback)
{
    if (name.isEmpty())
        return fallback;
    if (name == u"serif")
        return QStringLiteral("Serif");
    if (name == u"rounded")
        return QStringLiteral("Rounded");
    if (name == u"mono")
        return QStringLiteral("System Monospace");
    return name;
}

// Only the empty name is replaced here. The tokens known to fontDisplayName are not translated,
// because the code section has no design menu that would store them.
QString QHEditorSettingsPane::codeFontLabel(const QString &name)
{
    return name.isEmpty() ? QStringLiteral("Monospaced System Font") : name;
}

QString QHEditorSettingsPane::commentFontLabel(const QString &name)
{
    return name.isEmpty() ? QStringLiteral("Body Font") : name;
}

// Works out what the font dialog should show when it opens for a role. The result always carries a
// point size, with the unset sizes of the code and comment roles replaced by the body's.
QFont QHEditorSettingsPane::presetFont(const QHEditorSettings &settings, FontRole role)
{
    switch (role) {
    case FontRole::body:
        return inPoints(settings.bodyFont(), settings.fontSize());
    case FontRole::heading: {
        // One step up from the body, whole points with halves away from zero; not bold.
        const double size = std::round(settings.fontSize() * 1.1);
        // The face is looked up in three steps: the heading's own name, then the body's name, then
        // the general system font. A name that does not resolve falls through to the next step
        // just as an empty one does. With a body of 16 the size is 17.6 rounded to 18; with 14 it
        // is 15.4 rounded to 15.
        std::optional<QFont> face;
        if (!settings.headingFontName().isEmpty())
            face = QHEditorSettings::resolveFont(settings.headingFontName(), size);
        if (!face)
            face = QHEditorSettings::resolveFont(settings.fontName(), size);
        return inPoints(face.value_or(QFontDatabase::systemFont(QFontDatabase::GeneralFont)), size);
    }
    case FontRole::code:
        // A code size of 0 means "same as the body": with a stored 0 and a body of 15 the dialog
        // starts at 15, while a stored 12 is used as it is.
        return inPoints(
            settings.codeFont(), settings.codeFontSize() > 0 ? settings.codeFontSize() : settings.fontSize());
    case FontRole::comment:
        return inPoints(
            settings.commentFont(), settings.commentFontSize() > 0 ? settings.commentFontSize() : settings.fontSize());
    }
    return {};
}

// Creates the dialog on first use and returns the same one afterwards. It has no parent widget, so
// destroying a settings pane does not take it along.
QFontDialog *QHEditorSettingsPane::fontDialog()
{
    static QPointer<QFontDialog> dialog;
    // The QPointer turns null if the dialog is ever destroyed, so the next call builds a new one
    // instead of returning a dangling pointer.
    if (!dialog) {
        dialog = new QFontDialog;
        // Closing only hides the dialog, which keeps it and its single connection ready for the
        // next role.
        dialog->setAttribute(Qt::WA_DeleteOnClose, false);
        // There is nothing to confirm or cancel: each change of the current font is written at
        // once by the handler below.
        dialog->setOption(QFontDialog::NoButtons, true);
        dialog->setWindowTitle(QStringLiteral("Fonts"));
        QObject::connect(dialog, &QFontDialog::currentFontChanged, dialog, [](const QFont &font) {
            // The target is looked up when the signal arrives and is not captured, so this one
            // connection serves whichever role opened the dialog last.
            const ChosenFontTarget &target = chosenFontTarget();
            if (!target.settings)
                return;
            QHEditorSettings &settings = *target.settings;
            const QString family = font.family();
            const double size = sizeOf(font);
            switch (target.role) {
            case FontRole::body:
                settings.setFontName(family);
                settings.setFontSize(size);
                break;
            // Only the family is taken for headings. Their size is derived from the body's, so a
            // size picked in the dialog has no effect on this role.
            case FontRole::heading:
                settings.setHeadingFontName(family);
                break;
            case FontRole::code:
                settings.setCodeFontName(family);
                settings.setCodeFontSize(size);
                break;
            case FontRole::comment:
                settings.setCommentFontName(family);
                settings.setCommentFontSize(size);
                break;
            }
        });
    }
    return dialog;
}

// Points the shared dialog at a role and brings it to the front. The order is clear the target,
// load the preset, set the new target; otherwise loading the preset could be written back as if
// the user had picked it, and to the previous role at that.
void QHEditorSettingsPane::openFontDialog(FontRole role)
{
    QFontDialog *dialog = fontDialog();
    // The preset is shown before the new role takes the dialog's changes.
    chosenFontTarget() = {};
    {
        // Keeps currentFontChanged from firing while the preset is loaded. The inner braces end
        // the block before the new target is set, so later picks by the user get through.
        const QSignalBlocker blocker(dialog);
        dialog->setCurrentFont(presetFont(m_context.settings, role));
    }
    // Recorded before the dialog is shown, so the first pick already has somewhere to go. If the
    // dialog was open for another role, its changes switch to this one from here on.
    chosenFontTarget() = { &m_context.settings, role };
    dialog->show();
    dialog->raise();
    dialog->activateWindow();
}

QHEditorSettingsPane::QHEditorSettingsPane(const QHPreferencesContext &context, QWidget *parent)
    : QWidget(parent)
    , m_context(context)
{
    QVBoxLayout *form = column(this);
    // The order of this list is the order of the sections on screen. It has to name all four
    // roles, because refresh uses the labels and samples of each one without a null check.
    for (FontRole role : { FontRole::body, FontRole::heading, FontRole::code, FontRole::comment })
        buildFontSection(form, role);

    // The handlers capture this reference. It names the object behind m_context and not a local
    // variable, so it remains usable after the constructor has returned.
    QHEditorSettings &settings = m_context.settings;
    QGroupBox *spacing = section(form, QStringLiteral("Spacing"));
    m_lineSpacing = new SliderRow(
        QStringLiteral("Line Spacing"), 0, 16, [&settings](int value) { settings.setLineSpacing(value); }, spacing);
    rows(spacing)->addWidget(m_lineSpacing);
    m_paragraphSpacing = new SliderRow(
        QStringLiteral("Paragraph Spacing"), 0, 24, [&settings](int value) { settings.setParagraphSpacing(value); },
        spacing);
    rows(spacing)->addWidget(m_paragraphSpacing);

    buildDisplaySections(form);

    follow(this, settings, [this] { refresh(); });
    // The Focus menu's Show Markdown writes the same key.
    connect(
        &m_context.defaults, &QHUserDefaults::changed, this,
        [this](const QString &key) {
            // The signal passes only the key, so the value is read back here, with the same
            // fallback of false that refresh uses. The connection is queued, so this runs from the
            // event loop after the code that wrote the key has returned.
            if (key == QHHiddenMarkdown::showMarkdownKey())
                setChecked(m_showMarkdown, flag(key, false));
        },
        Qt::QueuedConnection);
    // Has to come after the building steps, since refresh dereferences the controls they create.
    refresh();
}

// Lays out one role's section and records its controls in m_fonts. Not every role gets every
// control: the body has no reset button, code and comment have no design menu, and the heading has
// no slider. Those pointers stay null, and refresh has to respect the same split.
void QHEditorSettingsPane::buildFontSection(QVBoxLayout *form, FontRole role)
{
    QHEditorSettings &settings = m_context.settings;
    FontSection &parts = m_fonts[int(role)];
    QGroupBox *box = section(form, sectionTitle(role));

    auto *titleRow = new QWidget(box);
    auto *titleLayout = new QHBoxLayout(titleRow);
    titleLayout->setContentsMargins(0, 0, 0, 0);
    auto *names = new QVBoxLayout;
    names->setSpacing(2);
    parts.title = new QLabel(titleRow);
    parts.size = new QLabel(titleRow);
    parts.size->setFont(smallFont(parts.size->font()));
    parts.size->setForegroundRole(QPalette::PlaceholderText);
    names->addWidget(parts.title);
    names->addWidget(parts.size);
    titleLayout->addLayout(names);
    titleLayout->addStretch(1);
    parts.select = new QPushButton(QStringLiteral("Select Font…"), titleRow);
    connect(parts.select, &QPushButton::clicked, this, [this, role] { openFontDialog(role); });
    titleLayout->addWidget(parts.select);
    // The body is the face that others fall back to, so it has no reset button; the "System" item
    // of its design menu clears the stored name instead.
    if (role != FontRole::body) {
        parts.reset = new QPushButton(QStringLiteral("Reset"), titleRow);
        parts.reset->setFlat(true);
        connect(parts.reset, &QPushButton::clicked, this, [&settings, role] {
            // The face first, then the size; each posts its own change.
            if (role == FontRole::heading) {
                settings.setHeadingFontName({});
            } else if (role == FontRole::code) {
                // The empty name and the size 0 are the "not set" values, so after a reset the
                // section shows the default face label and the body's size again.
                settings.setCodeFontName({});
                settings.setCodeFontSize(0);
            } else {
                settings.setCommentFontName({});
                settings.setCommentFontSize(0);
            }
        });
        titleLayout->addWidget(parts.reset);
    }
    rows(box)->addWidget(titleRow);

    if (role == FontRole::body || role == FontRole::heading) {
        auto *designRow = new QWidget(box);
        auto *designLayout = new QHBoxLayout(designRow);
        designLayout->setContentsMargins(0, 0, 0, 0);
        auto *other = new QLabel(QStringLiteral("Other"), designRow);
        other->setForegroundRole(QPalette::PlaceholderText);
        designLayout->addWidget(other);
        designLayout->addStretch(1);
        parts.design = new QComboBox(designRow);
        parts.design->setSizeAdjustPolicy(QComboBox::AdjustToContents);
        parts.design->setAccessibleName(sectionTitle(role));
        // The activated signal comes only from a choice by the user, not from code that changes
        // the index, so refilling the menu in refresh does not write the setting again.
        connect(parts.design, &QComboBox::activated, this, [this, &settings, role](int index) {
            const QString tag = m_fonts[int(role)].design->itemData(index).toString();
            // The custom item describes the face that is stored now, so picking it leaves the
            // setting alone.
            if (tag == customTag)
                return;
            if (role == FontRole::body)
                settings.setFontName(tag);
            else
                settings.setHeadingFontName(tag);
        });
        designLayout->addWidget(parts.design);
        rows(box)->addWidget(designRow);
    }
    // The slider hands over whole numbers from 8 to 36, whereas the font dialog may store a
    // fractional size or one outside that range. Headings take their size from the body and get no
    // slider.
    if (role != FontRole::heading) {
        parts.slider = new SliderRow(
            QStringLiteral("Size"), 8, 36,
            [&settings, role](int value) {
                if (role == FontRole::body)
                    settings.setFontSize(value);
                else if (role == FontRole::code)
                    settings.setCodeFontSize(value);
                else
                    settings.setCommentFontSize(value);
            },
            box);
        rows(box)->addWidget(parts.slider);
    }
    parts.sample = new QLabel(sampleText(role), box);
    // Refresh fills the body sample with HTML, so that label must be rich text. The others must
    // stay plain: the comment sample is itself written as `<!-- … -->`, which a rich text label
    // would treat as markup and not display.
    parts.sample->setTextFormat(role == FontRole::body ? Qt::RichText : Qt::PlainText);
    parts.sample->setAutoFillBackground(true);
    parts.sample->setBackgroundRole(QPalette::Base);
    parts.sample->setForegroundRole(QPalette::Text);
    const int vertical = role == FontRole::body ? 8 : 4;
    parts.sample->setContentsMargins(8, vertical, 8, vertical);
    // Halves the opacity of the text colour in this label's own palette, so the comment sample
    // looks dim while its background stays solid. It works because the label draws with the Text
    // role set above.
    if (role == FontRole::comment) {
        QPalette faded = parts.sample->palette();
        QColor text = faded.color(QPalette::Text);
        text.setAlphaF(0.5);
        faded.setColor(QPalette::Text, text);
        parts.sample->setPalette(faded);
    }
    rows(box)->addWidget(parts.sample);
}

// Builds the sections below Spacing, in screen order. The switches here write to two places: most
// go through QHEditorSettings, while Show Markdown, link previews and fold animation are plain
// keys in the user defaults.
void QHEditorSettingsPane::buildDisplaySections(QVBoxLayout *form)
{
    QHEditorSettings &settings = m_context.settings;
    QHUserDefaults &defaults = m_context.defaults;

    QGroupBox *display = section(form, QStringLiteral("Display"));
    // The key is stored before the notification goes out, so an observer that reads it on being
    // told finds the new value.
    m_showMarkdown = addSwitch(display, QStringLiteral("Show Markdown"), {}, [&defaults](bool on) {
        defaults.setBool(QHHiddenMarkdown::showMarkdownKey(), on);
        QHNotificationCenter::defaultCenter().post(QHHiddenMarkdown::showMarkdownChangedNotification());
    });
    addHelp(display,
        QStringLiteral("Shows marks such as # and ** and [[ ]], and link addresses, all the time. Off, they show only "
                       "where you're editing. Also Focus > Show Markdown (Ctrl+Meta+M)."));
    m_strikethrough = addSwitch(display, QStringLiteral("Strikethrough completed tasks"), {},
        [&settings](bool on) { settings.setStrikethroughDoneTasks(on); });
    m_taskCounts = addSwitch(display, QStringLiteral("Show task counts on parent paragraphs"), {},
        [&settings](bool on) { settings.setTaskHelper(on); });
    m_coloredHeadings = addSwitch(display, QStringLiteral("Colour headings by level"), {},
        [&settings](bool on) { settings.setColoredHeadings(on); });
    m_indentGuides = addSwitch(
        display, QStringLiteral("Show indent guides"), {}, [&settings](bool on) { settings.setShowIndentGuides(on); });
    m_inlineImages = addSwitch(display, QStringLiteral("Show images and attachments in the editor"), {},
        [&settings](bool on) { settings.setShowInlineImages(on); });
    addHelp(display,
        QStringLiteral("Images from the web have their own setting under Privacy — both must be on for one to appear "
                       "here."));
    m_dragButtons = addSwitch(display, QStringLiteral("Always show paragraph drag buttons"), {},
        [&settings](bool on) { settings.setParagraphDragButtons(on); });

    QGroupBox *privacy = section(form, QStringLiteral("Privacy"));
    m_externalImages = addSwitch(privacy, QStringLiteral("Load images from the web"), {},
        [&settings](bool on) { settings.setShowExternalImages(on); });
    addHelp(privacy,
        QStringLiteral("Loading a web image sends a request to that site, revealing your IP address and the time. "
                       "Pasting from a web page brings across every image address it contained — including any "
                       "placed there only to be requested. Recommended off unless you trust the source of what you "
                       "copied."));
    addHelp(privacy,
        QStringLiteral("Applies to the editor and the preview, and opening one yourself always works. In the editor, "
                       "\"Show images and attachments\" must also be on."));
    addHelp(privacy,
        QStringLiteral("Exports are not affected. A PDF fetches the picture and includes it; an HTML file or an email "
                       "carries the address instead, so whoever opens it fetches it from their own device."));
    m_search = addSwitch(privacy, QStringLiteral("Show Notes to Search and Assistant Commands"), {},
        [&settings](bool on) { settings.setShowInSpotlightAndSiri(on); });
    addHelp(privacy,
        QStringLiteral("When this is on, your notes appear in the search index, and `quillhive-intents`'s assistant "
                       "commands can find, open and add to them. Turn it off to keep them out of both. Quillhive's "
                       "own search keeps working."),
        true);
    m_commentsPrivate = addSwitch(privacy, QStringLiteral("Keep Comments Private"), {},
        [&settings](bool on) { settings.setKeepCommentsPrivate(on); });
    addHelp(privacy,
        QStringLiteral("Comments are anything you wrap in `<!--…-->`. They render dimly in the editor and never "
                       "appear in the preview or export. When this is on, comments are also kept out of the search "
                       "index, the assistant commands and the toolbar's search. Turn it off to make them findable."),
        true);
    m_linkPreviews = addSwitch(privacy, QStringLiteral("Show previews of web links on boards"),
        QStringLiteral("Fetches the page of a web link on a board to show its title and picture."),
        [this, &defaults](bool on) {
            // Skips the write only when a value is stored and already equal. If the key was never
            // written, flag gives true, and turning the switch on still stores an explicit true.
            if (defaults.object(whiteboardLinkPreviewsKey()) && flag(whiteboardLinkPreviewsKey(), true) == on)
                return;
            defaults.setBool(whiteboardLinkPreviewsKey(), on);
        });

    QGroupBox *animations = section(form, QStringLiteral("Animations"));
    m_foldAnimation = addSwitch(animations, QStringLiteral("Animate fold and unfold"), {},
        [&defaults](bool on) { defaults.setBool(foldAnimationKey(), on); });
    addHelp(animations,
        QStringLiteral("When enabled, folding/unfolding a section briefly animates upward/downward. Off-screen folds "
                       "always run instantly regardless of this setting."),
        true);

    QGroupBox *width = section(form, QStringLiteral("Document Width"));
    // The chosen value is cast straight to QHDocumentWidth, and refresh uses the enum's number to
    // select a segment and a caption. The labels here, the enum values and the captions in refresh
    // must therefore keep the same order.
    m_width = addSegments(width, QStringLiteral("Line Width"),
        { QStringLiteral("Full"), QStringLiteral("Wide"), QStringLiteral("Medium"), QStringLiteral("Narrow") }, {},
        [&settings](int value) { settings.setDocumentWidth(QHDocumentWidth(value)); });
    // Starts out empty; refresh sets the text to match the selected width.
    m_widthCaption = addHelp(width, {});

    QGroupBox *zen = section(form, QStringLiteral("Distraction-Free — Zen"));
    m_preferZen = addSwitch(zen, QStringLiteral("Prefer Zen Mode"),
        QStringLiteral("Put editor windows in Zen Mode. Applies to open windows straight away, and to new ones as "
                       "they open. You can still toggle any individual window with Focus ▸ Zen Mode (Ctrl+Meta+Z) — "
                       "that override lasts until this setting is next changed."),
        [&settings](bool on) { settings.setPreferZenMode(on); });
    // The number of the chosen segment is stored as it is, and refresh passes it back to select,
    // so reordering these labels would change the meaning of values already saved.
    m_zenIntensity = addSegments(zen, QStringLiteral("Zen intensity"),
        { QStringLiteral("Low"), QStringLiteral("Medium"), QStringLiteral("High") },
        QStringLiteral("How far Zen fades the Markdown syntax and chrome. Higher is fainter — more focus on your "
                       "words."),
        [&settings](int value) { settings.setZenIntensity(value); });
    m_zenToolbar = addSwitch(zen, QStringLiteral("Show bottom toolbar in Zen Mode"),
        QStringLiteral("Keep the bottom toolbar visible in Zen Mode. Off: the toolbar is hidden and a minimal word "
                       "count is shown instead."),
        [&settings](bool on) { settings.setShowToolbarInZen(on); });
    addHelp(zen,
        QStringLiteral("A calm, distraction-free editor — muted Markdown syntax and a faded interface, while folding, "
                       "hoisting and drag-to-reorder stay live. Toggle any window from Focus ▸ Zen Mode "
                       "(Ctrl+Meta+Z)."),
        true);
}

// Tells "never written" apart from a stored false. With a fallback of true, a missing key gives
// true but a stored false still gives false, so a user's choice to switch something off is kept.
bool QHEditorSettingsPane::flag(const QString &key, bool fallback) const
{
    return m_context.defaults.object(key) ? m_context.defaults.boolForKey(key) : fallback;
}

// Copies the stored state into the controls and writes no preference itself. It can run as often
// as needed, but only once the sections exist.
void QHEditorSettingsPane::refresh()
{
    const QHEditorSettings &settings = m_context.settings;
    // Resolves the "same as body" size: with a body of 15, a stored 0 gives 15 and a stored 12
    // gives 12.
    const auto effective = [&settings](double size) { return size > 0 ? size : settings.fontSize(); };
    // Cuts the fraction off and does not round, so 13.5 is shown as "13 pt".
    const auto sizeText
        = [](double size) { return QStringLiteral("%1 pt").arg(static_cast<long long>(std::trunc(size))); };

    FontSection &body = m_fonts[int(FontRole::body)];
    body.title->setText(fontDisplayName(settings.fontName(), QStringLiteral("System Font")));
    body.size->setText(sizeText(settings.fontSize()));
    body.slider->display(settings.fontSize());
    body.sample->setFont(settings.bodyFont());
    // The body's sample shows the line spacing between its two lines.
    const int lineHeight = QFontMetrics(settings.bodyFont()).lineSpacing() + int(std::max(0.0, settings.lineSpacing()));
    // The line height is the font's own line spacing plus the whole part of the setting: 18 with a
    // setting of 4.7 gives 22 pixels. A negative setting counts as 0, so lines never sit closer
    // than the font asks for.
    QString lines;
    // Each line becomes a paragraph without margins, so the gap comes from the line height alone.
    // The text is escaped because the label reads it as HTML.
    for (const QString &line : sampleText(FontRole::body).split(QLatin1Char('\n')))
        lines += QStringLiteral("<p style=\"margin:0; line-height:%1px\">%2</p>")
                     .arg(lineHeight)
                     .arg(line.toHtmlEscaped());
    body.sample->setText(lines);

    FontSection &heading = m_fonts[int(FontRole::heading)];
    heading.title->setText(fontDisplayName(settings.headingFontName(), QStringLiteral("Body Font (bold)")));
    heading.size->setText(QStringLiteral("Scales with body size"));
    heading.reset->setVisible(!settings.headingFontName().isEmpty());
    heading.sample->setFont(settings.headingFont(1, settings.bodyFont()));

    FontSection &code = m_fonts[int(FontRole::code)];
    code.title->setText(codeFontLabel(settings.codeFontName()));
    code.size->setText(sizeText(effective(settings.codeFontSize())));
    code.reset->setVisible(!settings.codeFontName().isEmpty());
    code.slider->display(effective(settings.codeFontSize()));
    code.sample->setFont(settings.codeFont());

    FontSection &comment = m_fonts[int(FontRole::comment)];
    comment.title->setText(commentFontLabel(settings.commentFontName()));
    comment.size->setText(sizeText(effective(settings.commentFontSize())));
    // Either value counts as a change, so moving only the size slider is enough to bring up the
    // button that clears both.
    comment.reset->setVisible(!settings.commentFontName().isEmpty() || settings.commentFontSize() > 0);
    comment.slider->display(effective(settings.commentFontSize()));
    comment.sample->setFont(settings.commentFont());

    // The design menus: the stored face's item, or the custom one for any other face.
    const auto fillDesign = [](QComboBox *menu, const QString &first, const QString &face, const QString &fallback) {
        // The menu is cleared and refilled on each refresh, and the blocker keeps those index
        // changes from being announced as they happen.
        const QSignalBlocker blocker(menu);
        menu->clear();
        menu->addItem(first, QString());
        menu->addItem(QStringLiteral("Serif"), QStringLiteral("serif"));
        menu->addItem(QStringLiteral("Rounded"), QStringLiteral("rounded"));
        // "mono" has no item of its own and so counts as custom: it is listed as "Custom: System
        // Monospace".
        const bool custom = !face.isEmpty() && face != u"serif" && face != u"rounded";
        if (custom)
            menu->addItem(QStringLiteral("Custom: ") + fontDisplayName(face, fallback), customTag);
        // The three fixed items take indexes 0 to 2, so the custom one is at 3. Otherwise the face
        // is looked up by item data, and an empty name finds the first item. Adding a fixed item
        // means changing the 3.
        menu->setCurrentIndex(custom ? 3 : menu->findData(face));
    };
    fillDesign(body.design, QStringLiteral("System"), settings.fontName(), QStringLiteral("System Font"));
    fillDesign(heading.design, QStringLiteral("Default (follow body)"), settings.headingFontName(),
        QStringLiteral("Body Font (bold)"));

    m_lineSpacing->display(settings.lineSpacing());
    m_paragraphSpacing->display(settings.paragraphSpacing());

    // Read from the defaults and not from the settings object, so the fallback for a missing key
    // is given here. It must agree with the one in the constructor's change handler.
    setChecked(m_showMarkdown, flag(QHHiddenMarkdown::showMarkdownKey(), false));
    setChecked(m_strikethrough, settings.strikethroughDoneTasks());
    setChecked(m_taskCounts, settings.taskHelper());
    setChecked(m_coloredHeadings, settings.coloredHeadings());
    setChecked(m_indentGuides, settings.showIndentGuides());
    setChecked(m_inlineImages, settings.showInlineImages());
    setChecked(m_dragButtons, settings.paragraphDragButtons());
    setChecked(m_externalImages, settings.showExternalImages());
    setChecked(m_search, settings.showInSpotlightAndSiri());
    setChecked(m_commentsPrivate, settings.keepCommentsPrivate());
    // Link previews and fold animation both count as on until a value has been stored.
    setChecked(m_linkPreviews, flag(whiteboardLinkPreviewsKey(), true));
    setChecked(m_foldAnimation, flag(foldAnimationKey(), true));

    const QHDocumentWidth width = settings.documentWidth();
    m_width->select(int(width));
    static const QStringList captions { QStringLiteral("Edge to edge"), QStringLiteral("~120 characters"),
        QStringLiteral("~95 characters"), QStringLiteral("~75 characters") };
    // A width outside the list gets the third caption, "~95 characters", instead of an invalid
    // index.
    m_widthCaption->setText(captions.value(int(width), captions.at(2)));
    setChecked(m_preferZen, settings.preferZenMode());
    m_zenIntensity->select(int(settings.zenIntensity()));
    setChecked(m_zenToolbar, settings.showToolbarInZen());
}
