// The paragraph renderer over arbitrary lines. The first byte chooses the paragraph's type, the
// second its indentation level and the context it stands in; the rest is the text, as UTF-8, or
// as raw UTF-16 units (lone surrogates included) when the first byte is odd. Rendering must keep
// every character, style all of them, keep every mark inside the text, and reveal ranges inside
// the paragraph.

#include "QHCore/Rendering/QHBatchRenderer.h"
#include "QHCore/Rendering/QHHiddenMarkdown.h"
#include "QHPlatform/QHTextAttributes.h"

#include <QGuiApplication>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

// Aborting is what makes the fuzzer keep the input as a crash. Unlike assert, the check also holds
// in builds that define NDEBUG.
void require(bool condition, const char *what)
{
    if (!condition) {
        std::fprintf(stderr, "paragraph renderer fuzz: %s\n", what);
        std::abort();
    }
}

// Settings in a folder of the run's own; an offscreen application for fonts and colours.
void setUp()
{
    // The static runs this once per process and keeps the folder until exit. The variables have to
    // be set before the application below is built, because Qt chooses its platform plugin in that
    // constructor.
    static const std::unique_ptr<QTemporaryDir> sandbox = [] {
        auto folder = std::make_unique<QTemporaryDir>();
        require(folder->isValid(), "no temporary folder");
        qputenv("HOME", folder->filePath(QStringLiteral("home")).toLocal8Bit());
        qputenv("XDG_CONFIG_HOME", folder->filePath(QStringLiteral("config")).toLocal8Bit());
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return folder;
    }();
    // QGuiApplication keeps references to argc and argv, so both must live as long as it does and
    // cannot be plain locals.
    static int argc = 1;
    static char name[] = "fuzz";
    static char *argv[] = { name, nullptr };
    static QGuiApplication *app = QCoreApplication::instance() ? nullptr : new QGuiApplication(argc, argv);
    Q_UNUSED(app);
}

const QHBatchRenderer &renderer()
{
    // Built at the first call and then shared by later inputs. That call must come after setUp(),
    // since fonts need a running QGuiApplication.
    static const QHBatchRenderer instance = [] {
        QHBatchRenderer::Configuration c;
        c.bodyFont = QFont(QStringLiteral("Body"), 14);
        c.boldFont = QFont(QStringLiteral("Bold"), 14);
        c.italicFont = QFont(QStringLiteral("Italic"), 14);
        c.boldItalicFont = QFont(QStringLiteral("BoldItalic"), 14);
        c.codeFont = QFont(QStringLiteral("Code"), 13);
        c.boldCodeFont = QFont(QStringLiteral("BoldCode"), 13);
        c.taskFont = QFont(QStringLiteral("Task"), 15);
        // Two fonts and one colour are fewer than the heading payloads typeFor() can give (0 to
        // 7), so payloads past the end of both lists are tried too.
        c.headingFonts = { QFont(QStringLiteral("H1"), 28), QFont(QStringLiteral("H2"), 22) };
        c.commentFont = QFont(QStringLiteral("Comment"), 13);
        c.footnoteFont = QFont(QStringLiteral("Footnote"), 10);
        c.bodyColor = Qt::black;
        c.linkColor = Qt::blue;
        c.headingLevelColors = { Qt::red };
        c.coloredHeadings = true;
        c.strikethroughTasks = true;
        c.allowsRelativeLinks = true;
        c.codeBlockIndent = 4;
        c.cursorPointer = QStringLiteral("pointingHand");
        return QHBatchRenderer(c);
    }();
    return instance;
}

ParagraphType typeFor(uint8_t selector)
{
    // Bit 0 is shifted out because it chooses the encoding; bits 1 to 4 give the kind. For 0x4B
    // that is 37 % 16 = 5, with raw UTF-16 text.
    const auto kind = static_cast<ParagraphType::Case>((selector >> 1) % 16);
    qint64 payload = 0;
    // A heading takes bits 5 to 7, so 0x4B would give 2. An ordered item takes the whole byte, and
    // other kinds keep 0.
    if (kind == ParagraphType::Case::heading)
        payload = (selector >> 5) % 8;
    else if (kind == ParagraphType::Case::ordered)
        payload = selector;
    return { kind, payload };
}

QHRenderContext contextFor(uint8_t selector)
{
    // Remainders 5 to 7 share the default context. The bits above choose the table role or quote
    // depth: 0x1A is a table row with role 3. The caller takes the indentation from the same byte
    // modulo 24, so remainder 0 goes with levels 0, 8 and 16.
    switch (selector % 8) {
    case 0:
        return QHRenderContext::codeBlockContent();
    case 1:
        return QHRenderContext::codeBlockFence();
    case 2:
        return QHRenderContext::tableRow(static_cast<TableRole>((selector >> 3) % 4));
    case 3:
        return QHRenderContext::blockQuote((selector >> 3) % 5);
    case 4:
        return QHRenderContext::htmlComment();
    default:
        return QHRenderContext::defaultContext();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    setUp();
    // Both selector bytes are needed. Exactly two bytes are a valid input and give an empty text.
    if (size < 2)
        return 0;
    const uint8_t typeByte = data[0];
    const uint8_t levelByte = data[1];
    const char *bytes = reinterpret_cast<const char *>(data + 2);
    const qsizetype count = static_cast<qsizetype>(size - 2);
    // An odd last byte is dropped in the UTF-16 case. Malformed UTF-8 becomes replacement
    // characters here, so the checks below compare with the decoded text and not with the input
    // bytes.
    const QString text = typeByte % 2 == 1 ? QString(reinterpret_cast<const QChar *>(bytes), count / 2)
                                           : QString::fromUtf8(bytes, count);

    const QHMutableAttributedString rendered
        = renderer().render(text, typeFor(typeByte), levelByte % 24, contextFor(levelByte));
    require(rendered.string() == text, "characters changed");
    // The end of the runs seen so far. Each run must start there, which rules out gaps, overlaps
    // and wrong order: runs of 3 and 2 characters must start at 0 and 3.
    qsizetype covered = 0;
    for (const QHAttributedString::Run &run : rendered.runs()) {
        require(run.range.location == covered && run.range.length > 0, "runs do not tile the text");
        require(run.attributes.contains(QHTextAttributes::font()), "a character without a font");
        require(run.attributes.contains(QHTextAttributes::foregroundColor()), "a character without a colour");
        covered = run.range.end();
    }
    // The loop cannot see text left over after the last run. An empty text passes with no runs at
    // all.
    require(covered == text.size(), "runs do not cover the text");

    const QHRange paragraph { 0, text.size() };
    // Start, middle and end, so 0, 2 and 5 for five units; the middle may fall inside a surrogate
    // pair. Revealing nothing is a valid answer, but a range that is returned must not be empty.
    for (qsizetype caret : { qsizetype(0), text.size() / 2, text.size() }) {
        if (const std::optional<QHRange> reveal = QHHiddenMarkdown::revealRange({ caret, 0 }, rendered, paragraph))
            require(reveal->location >= 0 && reveal->length > 0 && reveal->end() <= text.size(), "reveal outside");
    }
    // Marks may be present with length 0. The last level is asked for only when there is at least
    // one character to find it in.
    if (const std::optional<QHRange> marks = QHHiddenMarkdown::quoteMarks(text, paragraph)) {
        require(marks->location >= 0 && marks->end() <= text.size(), "quote marks outside");
        if (marks->length > 0) {
            const QHRange level = QHHiddenMarkdown::lastQuoteLevel(*marks, text);
            require(level.location >= marks->location && level.end() <= marks->end(), "quote level outside");
        }
    }
    return 0;
}
