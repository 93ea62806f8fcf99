// The outline of a printed manuscript: headings read from the HTML, found in PDFs drawn here with
// known text on known pages, nested by level and written so that qpdf reads them back.

#include "QHCore/Bind/QHBindPDFOutline.h"
#include "tests/support/QHTestSupport.h"

#include <QBuffer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using QHBindPDFOutline::Entry;
using QHBindPDFOutline::Heading;

// One line of text a page shows, its baseline y in points from the top.
struct Line {
    QString text;
    double y = 100;
};

// A US Letter PDF of the pages, each a list of lines.
QByteArray pdfOf(const QList<QList<Line>> &pages)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&buffer);
        writer.setPageSize(QPageSize(QPageSize::Letter));
        writer.setPageMargins(QMarginsF());
        writer.setResolution(72);
        QPainter painter(&writer);
        QFont font = painter.font();
        font.setPointSize(12);
        painter.setFont(font);
        for (qsizetype p = 0; p < pages.size(); ++p) {
            if (p > 0)
                writer.newPage();
            for (const Line &line : pages[p])
                painter.drawText(QPointF(72, line.y), line.text);
        }
    }
    return bytes;
}

// "title@page" for each entry, children in brackets.
QString treeOf(const QList<Entry> &entries)
{
    QStringList out;
    for (const Entry &entry : entries) {
        QString text = entry.title + u'@' + QString::number(entry.page);
        if (!entry.children.isEmpty())
            text += u'[' + treeOf(entry.children) + u']';
        out << text;
    }
    return out.join(u' ');
}

QString treeOf(const QByteArray &pdf, const QList<Heading> &headings,
    const std::optional<QHBindPDFOutline::Contents> &contents = std::nullopt)
{
    return treeOf(QHBindPDFOutline::locate(pdf, headings, contents));
}

} // namespace

TEST(BindPDFOutline, HeadingsAreThePlainTextOfEachLevel)
{
    const QString html = QStringLiteral("<h2>Tom &amp; Jerry</h2>\n<h1 class=\"bind-chapter\" id=\"c\">Chapter 1<br "
                                        "/>Arrival</h1><h3><img src=\"a.png\"></h3>"
                                        "<H2>Shouting</h2><h2>Runs <h3>past</h3> on</h2><h4>&amp;lt; &#39;q&#39;</h4>");
    const QList<Heading> expected { { "Tom & Jerry", 2 }, { "Chapter 1 Arrival", 1 }, { "Shouting", 2 },
        { "Runs past on", 2 }, { "&lt; 'q'", 4 } };
    EXPECT_EQ(QHBindPDFOutline::headings(html), expected);
    EXPECT_TRUE(QHBindPDFOutline::headings(QStringLiteral("<p>no headings</p>")).isEmpty());

    EXPECT_EQ(QHBindPDFOutline::searchCandidates(QStringLiteral(" One\ntwo  three four ")),
        QStringList({ "One two three four", "One two three", "One two" }));
    EXPECT_EQ(QHBindPDFOutline::searchCandidates(QStringLiteral("Two words")), QStringList({ "Two words" }));
}

TEST(BindPDFOutline, EntriesNestByLevelInReadingOrder)
{
    const QByteArray pdf
        = pdfOf({ { { "Alpha", 100 }, { "Bravo", 300 }, { "Charlie", 500 } }, { { "Delta", 100 }, { "Echo", 400 } } });
    const struct {
        QList<Heading> headings;
        QString tree;
    } cases[] {
        { { { "Alpha", 1 }, { "Bravo", 2 }, { "Charlie", 3 }, { "Delta", 2 }, { "Echo", 3 } },
            "Alpha@0[Bravo@0[Charlie@0] Delta@1[Echo@1]]" },
        { { { "Alpha", 1 }, { "Charlie", 3 } }, "Alpha@0[Charlie@0]" },
        // Not found: left out, and the next is searched from the last one found.
        { { { "Alpha", 1 }, { "Zulu", 2 }, { "Bravo", 2 } }, "Alpha@0[Bravo@0]" },
        // Found in any case, labelled as the HTML writes it.
        { { { "ECHO", 1 } }, "ECHO@1" },
    };
    for (const auto &c : cases)
        EXPECT_EQ(treeOf(pdf, c.headings), c.tree) << c.tree.toStdString();
    // Alpha above Bravo is before it: searched after Bravo, it is not found.
    EXPECT_EQ(treeOf(pdf, { { "Bravo", 2 }, { "Alpha", 1 }, { "Charlie", 3 } }), "Bravo@0[Charlie@0]");
    const QByteArray shallowFirst = pdfOf({ { { "Bravo", 100 }, { "Alpha", 300 }, { "Charlie", 500 } } });
    EXPECT_EQ(treeOf(shallowFirst, { { "Bravo", 2 }, { "Alpha", 1 }, { "Charlie", 3 } }), "Bravo@0 Alpha@0[Charlie@0]");
}

TEST(BindPDFOutline, RepeatedAndLongHeadingsAndTheContentsPage)
{
    const QByteArray notes = pdfOf({ { { "Notes", 100 } }, { { "Notes", 100 } } });
    EXPECT_EQ(treeOf(notes, { { "Notes", 1 }, { "Notes", 1 } }), "Notes@0 Notes@1");

    // A heading the PDF breaks over two lines is found by its first words.
    const QByteArray broken = pdfOf({ { { "The long way", 100 }, { "round the hill", 120 } } });
    EXPECT_EQ(treeOf(broken, { { "The long way home", 1 } }), "The long way home@0");

    // The contents page names every chapter; the chapters are found on their own pages.
    const QByteArray book = pdfOf({ { { "Contents", 100 }, { "Chapter One", 150 }, { "Chapter Two", 170 } },
        { { "Chapter One", 100 } }, { { "Chapter Two", 100 } } });
    const QList<Heading> headings { { "Contents", 1 }, { "Chapter One", 1 }, { "Chapter Two", 1 } };
    EXPECT_EQ(treeOf(book, headings, QHBindPDFOutline::Contents { 1, { "Chapter One", "Chapter Two" } }),
        "Contents@0 Chapter One@1 Chapter Two@2");
    EXPECT_EQ(treeOf(book, headings), "Contents@0 Chapter One@0 Chapter Two@0")
        << "without knowing the contents, each heading is found in its entry";

    const QString html
        = QStringLiteral("<h1>Title</h1><nav class=\"bind-toc\"><h1 class=\"bind-toc-title\">Contents</h1>"
                         "<ol><li><a href=\"#a\">Chapter 1<br />One</a></li><li><a href=\"#b\">Tom "
                         "&amp; Jerry</a></li></ol></nav><h1>Chapter 1<br />One</h1>");
    const auto contents = QHBindPDFOutline::contents(html);
    ASSERT_TRUE(contents);
    EXPECT_EQ(contents->headingsBefore, 2);
    EXPECT_EQ(contents->entries, QStringList({ "Chapter 1 One", "Tom & Jerry" }));
    EXPECT_FALSE(QHBindPDFOutline::contents(QStringLiteral("<h1>x</h1>")));
}

TEST(BindPDFOutline, TheOutlineIsWrittenOrTheBytesStayAsTheyWere)
{
    const QByteArray pdf = pdfOf({ { { "Tom & Jerry", 100 }, { "Morning", 300 } }, { { "Evening", 200 } } });
    EXPECT_EQ(QHBindPDFOutline::addingOutline(pdf, {}), pdf);
    EXPECT_EQ(QHBindPDFOutline::addingOutline(pdf, { { "Nowhere", 1 } }), pdf);
    EXPECT_EQ(QHBindPDFOutline::addingOutline("not a pdf", { { "Morning", 1 } }), "not a pdf");

    const QByteArray outlined = QHBindPDFOutline::addingOutline(pdf,
        QHBindPDFOutline::headings("<h1>Tom &amp; Jerry</h1><h2>Morning</h2>"
                                   "<h2>Evening</h2>"));
    ASSERT_NE(outlined, pdf);
    QTemporaryDir dir;
    const QString path = dir.filePath("outlined.pdf");
    QHTest::writeFile(path, outlined);
    QProcess check;
    check.start(QStringLiteral("qpdf"), { QStringLiteral("--check"), path });
    ASSERT_TRUE(check.waitForFinished(30000));
    EXPECT_EQ(check.exitCode(), 0) << check.readAllStandardOutput().toStdString();

    QProcess json;
    json.start(QStringLiteral("qpdf"), { QStringLiteral("--json"), QStringLiteral("--json-key=outlines"), path });
    ASSERT_TRUE(json.waitForFinished(30000));
    const QJsonArray outlines = QJsonDocument::fromJson(json.readAllStandardOutput()).object()["outlines"].toArray();
    ASSERT_EQ(outlines.size(), 1);
    const QJsonObject top = outlines[0].toObject();
    EXPECT_EQ(top["title"].toString(), "Tom & Jerry");
    EXPECT_EQ(top["destpageposfrom1"].toInt(), 1);
    const QJsonArray kids = top["kids"].toArray();
    ASSERT_EQ(kids.size(), 2);
    EXPECT_EQ(kids[0].toObject()["title"].toString(), "Morning");
    EXPECT_EQ(kids[1].toObject()["title"].toString(), "Evening");
    EXPECT_EQ(kids[1].toObject()["destpageposfrom1"].toInt(), 2);
    // The destination's top lies near the drawn line, in PDF space (y upwards from the bottom).
    const QJsonArray dest = kids[0].toObject()["dest"].toArray();
    ASSERT_EQ(dest.size(), 5);
    EXPECT_EQ(dest[1].toString(), "/XYZ");
    EXPECT_NEAR(dest[3].toDouble(), 792 - 300 + 10, 10);
}
