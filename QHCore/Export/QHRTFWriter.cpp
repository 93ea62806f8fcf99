/*
 * Turns an HTML page or a QTextDocument into RTF bytes. The HTML route first loads the page into a
 * document that decodes its data pictures and remembers their bytes, then shares the route for
 * documents. That route walks the frame tree from frames to tables and blocks, then to text
 * fragments and pictures, adding to one body. Colours are collected during the walk, so the header
 * with the colour table can only be put together afterwards.
 */
#include "QHCore/Export/QHRTFWriter.h"

#include <QBuffer>
#include <QColor>
#include <QHash>
#include <QImage>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFragment>
#include <QTextFrame>
#include <QTextList>
#include <QTextTable>
#include <QUrl>
#include <QVariant>

namespace {

// A page document whose pictures are its own data addresses; it keeps their bytes so that a
// JPEG goes into the RTF as it came.
class QHDataPictureDocument : public QTextDocument {
public:
    // The file bytes as decoded from the address, kept beside the image because a decoded QImage
    // no longer has its original encoding.
    struct Picture {
        QByteArray bytes;
        bool isJPEG = false;
    };
    // Keyed by the address as text, the same name an image format carries, and filled only as a
    // side effect of loadResource. A picture has to be requested before the writer looks for it
    // here.
    QHash<QString, Picture> pictures;

protected:
    QVariant loadResource(int type, const QUrl &name) override
    {
        // Answers data addresses only and never falls back to the base class, so a page's file or
        // web picture isn't fetched.
        if (type != QTextDocument::ImageResource || name.scheme() != u"data")
            return {};
        const QString text = name.toString(QUrl::FullyEncoded);
        const qsizetype comma = text.indexOf(u',');
        if (comma < 0 || !text.left(comma).endsWith(QStringLiteral(";base64")))
            return {};
        const QByteArray bytes = QByteArray::fromBase64(text.mid(comma + 1).toLatin1());
        QImage image;
        // Bytes that don't decode are not remembered either, and the writer leaves such a picture
        // out.
        if (!image.loadFromData(bytes))
            return {};
        pictures.insert(name.toString(), { bytes, text.startsWith(QStringLiteral("data:image/jpeg")) });
        return image;
    }
};

// Holds the state of one walk. The body refers to colours by their place in the list, so entries
// may be added but not moved or removed before the table is written.
struct Writer {
    const QTextDocument &document;
    const QHash<QString, QHDataPictureDocument::Picture> *pictures = nullptr;
    QList<QColor> colours;
    QByteArray body;

    int colourIndex(const QColor &colour)
    {
        // The colour table opens with an empty entry 0, the default colour, so the list's first
        // colour is number 1. A colour seen before gets its old number back.
        const qsizetype at = colours.indexOf(colour);
        if (at >= 0)
            return int(at) + 1;
        colours.append(colour);
        return int(colours.size());
    }

    void picture(const QTextImageFormat &format)
    {
        const QString name = format.name();
        QByteArray bytes;
        bool jpeg = false;
        if (pictures && pictures->contains(name)) {
            bytes = pictures->value(name).bytes;
            jpeg = pictures->value(name).isJPEG;
        }
        const QImage image = document.resource(QTextDocument::ImageResource, QUrl(name)).value<QImage>();
        if (image.isNull())
            return;
        // A document that didn't come from fromHTML has no stored bytes, so its image is encoded
        // as PNG here.
        if (bytes.isEmpty()) {
            QBuffer buffer(&bytes);
            buffer.open(QIODevice::WriteOnly);
            image.save(&buffer, "PNG");
            jpeg = false;
        }
        // Shown at most 6.5 inches wide, the usual text width of a page.
        const double scale = std::min(1.0, 9360.0 / (image.width() * 15.0));
        // Goal sizes are in twips, 1440 to the inch, and a pixel counts as 15. A picture of 1248
        // by 600 pixels would be 18720 twips wide, so the scale is 0.5 and the goal is 9360 by
        // 4500; up to 624 pixels wide it keeps its size.
        const int goalWidth = int(image.width() * 15 * scale);
        const int goalHeight = int(image.height() * 15 * scale);
        body += "{\\pict" + QByteArray(jpeg ? "\\jpegblip" : "\\pngblip") + "\\picw" + QByteArray::number(image.width())
            + "\\pich" + QByteArray::number(image.height()) + "\\picwgoal" + QByteArray::number(goalWidth)
            + "\\pichgoal" + QByteArray::number(goalHeight) + "\n";
        const QByteArray hex = bytes.toHex();
        // Breaks the hex into lines of 128 digits, or 64 bytes; RTF readers skip line breaks
        // within picture data.
        for (qsizetype i = 0; i < hex.size(); i += 128)
            body += hex.mid(i, 128) + '\n';
        body += "}";
    }

    void fragment(const QTextFragment &part, const QTextCharFormat &blockFormat)
    {
        const QTextCharFormat format = part.charFormat();
        if (format.isImageFormat()) {
            picture(format.toImageFormat());
            return;
        }
        QByteArray codes;
        if (format.fontWeight() >= QFont::DemiBold)
            codes += "\\b";
        if (format.fontItalic())
            codes += "\\i";
        // A link gets its underline from the field result below, so it isn't given twice.
        if (format.fontUnderline() && !format.isAnchor())
            codes += "\\ul";
        if (format.fontStrikeOut())
            codes += "\\strike";
        // \fs counts half points, so 10.5 points is written as 21. A size equal to the block's own
        // is left out.
        if (format.hasProperty(QTextFormat::FontPointSize) && format.fontPointSize() != blockFormat.fontPointSize())
            codes += "\\fs" + QByteArray::number(int(format.fontPointSize() * 2));
        if (format.foreground().style() != Qt::NoBrush)
            codes += "\\cf" + QByteArray::number(colourIndex(format.foreground().color()));
        if (format.fontFixedPitch() || format.fontFamilies().toStringList().join(u',').contains(QStringLiteral("mono")))
            codes += "\\f1";
        const QByteArray text
            = QHRTFWriter::escaped(part.text().replace(QChar::LineSeparator, u'\n')).replace("\n", "\\line ");
        // The braces confine the codes to this run, and the space ends the last control word so
        // that the text isn't read as part of it.
        const QByteArray run = codes.isEmpty() ? text : "{" + codes + " " + text + "}";
        if (format.isAnchor() && !format.anchorHref().isEmpty()) {
            // The address stands between quotes in the field instruction, so a quote inside it is
            // written as %22 to keep it from ending the address early.
            body += "{\\field{\\*\\fldinst HYPERLINK \""
                + QHRTFWriter::escaped(format.anchorHref()).replace("\"", "%22") + "\"}{\\fldrslt{\\ul " + run + "}}}";
            return;
        }
        body += run;
    }

    void block(const QTextBlock &textBlock, bool inTable)
    {
        const QTextBlockFormat format = textBlock.blockFormat();
        // \pard clears the previous paragraph's settings; without it an indent or alignment would
        // carry over.
        QByteArray codes = inTable ? "\\pard\\intbl" : "\\pard";
        int indent = format.indent() * 360 + int(format.leftMargin() * 15);
        QByteArray marker;
        if (QTextList *list = textBlock.textList()) {
            const QTextListFormat listFormat = list->format();
            indent += listFormat.indent() * 360;
            const QString item = list->itemText(textBlock);
            marker = (item.isEmpty() ? QByteArray("\\bullet") : QHRTFWriter::escaped(item)) + "\\tab ";
            // The first line hangs 360 twips back to make room for the marker. A list of indent 2
            // with no other margin gives \fi-360\li720, which puts the marker at 360 and the text
            // at 720.
            codes += "\\fi-360";
        }
        if (indent > 0)
            codes += "\\li" + QByteArray::number(indent);
        if (format.alignment() & Qt::AlignHCenter)
            codes += "\\qc";
        else if (format.alignment() & Qt::AlignRight)
            codes += "\\qr";
        // Also in half points: level 1 gives 40, or 20 points, and level 4 gives 28. From level 5
        // on the floor of 24 holds, which is the body size set in the header.
        if (format.headingLevel() > 0)
            codes += "\\b\\fs" + QByteArray::number(std::max(24, 44 - format.headingLevel() * 4));
        body += codes + " " + marker;
        const QTextCharFormat blockChars = textBlock.charFormat();
        for (auto it = textBlock.begin(); !it.atEnd(); ++it)
            if (it.fragment().isValid())
                fragment(it.fragment(), blockChars);
        body += inTable ? "" : "\\par\n";
    }

    void table(QTextTable *table)
    {
        for (int row = 0; row < table->rows(); ++row) {
            // RTF has no table object; each row states its own cell layout anew.
            body += "\\trowd\\trgaph108";
            // \cellx gives a cell's right edge measured from the row's start, not its width. Three
            // columns end at 3120, 6240 and 9360; ten would get 936 each, so the minimum of 1200
            // applies and the table grows to 12000.
            for (int column = 0; column < table->columns(); ++column)
                body += "\\clbrdrt\\brdrs\\clbrdrl\\brdrs\\clbrdrb\\brdrs\\clbrdrr\\brdrs\\cellx"
                    + QByteArray::number((column + 1) * std::max(1200, 9360 / std::max(1, table->columns())));
            body += "\n";
            for (int column = 0; column < table->columns(); ++column) {
                const QTextTableCell cell = table->cellAt(row, column);
                for (auto it = cell.begin(); !it.atEnd(); ++it) {
                    if (it.currentBlock().isValid())
                        block(it.currentBlock(), true);
                }
                body += "\\cell\n";
            }
            body += "\\row\n";
        }
        // Leaves the in-table state, so that the text after the table isn't taken into its last
        // row.
        body += "\\pard\n";
    }

    void frame(QTextFrame *frame)
    {
        for (auto it = frame->begin(); !it.atEnd(); ++it) {
            // The iterator stands at either a child frame or a block. Tables are frames too, so
            // they are tested for first; other frames are walked in place, which keeps the page
            // order.
            if (QTextFrame *child = it.currentFrame()) {
                if (auto *inner = qobject_cast<QTextTable *>(child))
                    table(inner);
                else
                    this->frame(child);
            } else if (it.currentBlock().isValid()) {
                block(it.currentBlock(), false);
            }
        }
    }
};

} // namespace

QByteArray QHRTFWriter::escaped(const QString &text)
{
    QByteArray out;
    out.reserve(text.size());
    for (const QChar c : text) {
        const ushort code = c.unicode();
        // These three characters are RTF syntax and need a backslash to appear as text.
        if (c == u'\\' || c == u'{' || c == u'}') {
            out += '\\';
            out += char(code);
        } else if (code == u'\t') {
            out += "\\tab ";
        } else if (code < 0x80) {
            // A line feed passes through here as it is, and RTF readers ignore it, so a caller
            // that wants a visible break must replace it, as fragment does.
            out += char(code);
        } else {
            out += "\\u" + QByteArray::number(qint16(code)) + '?';
        }
    }
    return out;
}

QByteArray QHRTFWriter::rtf(const QTextDocument &document)
{
    Writer writer { document, nullptr, {}, {} };
    // Only the document built by fromHTML carries stored picture bytes; for others the pointer
    // stays null and pictures are encoded anew.
    if (const auto *pictures = dynamic_cast<const QHDataPictureDocument *>(&document))
        writer.pictures = &pictures->pictures;
    // Has to run before the colour table is built, since the walk is what fills the colour list.
    writer.frame(document.rootFrame());
    QByteArray colours = "{\\colortbl;";
    for (const QColor &colour : writer.colours)
        colours += "\\red" + QByteArray::number(colour.red()) + "\\green" + QByteArray::number(colour.green())
            + "\\blue" + QByteArray::number(colour.blue()) + ';';
    colours += "}\n";
    return "{\\rtf1\\ansi\\ansicpg1252\\uc1\\deff0\n{\\fonttbl{\\f0\\fswiss Helvetica;}{\\f1\\fmodern Courier;}}\n"
        + colours + "\\fs24\n" + writer.body + "}\n";
}

QByteArray QHRTFWriter::fromHTML(const QString &html)
{
    QHDataPictureDocument document;
    document.setHtml(html);
    // Pictures load while the document is laid out; ask for each one now.
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it)
            if (it.fragment().charFormat().isImageFormat())
                document.resource(
                    QTextDocument::ImageResource, QUrl(it.fragment().charFormat().toImageFormat().name()));
    // The loop above went through the blocks inside tables as well, so the stored bytes are
    // complete before the writer looks them up.
    return rtf(document);
}
