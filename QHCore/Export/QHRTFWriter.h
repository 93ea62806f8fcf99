#pragma once
// Rich text (RTF 1.9) from an HTML page: the page read as a text document, whose pictures come
// from its data addresses, written block by block: paragraphs with their lists, tables as rows,
// bold, italic, underline, strike, sizes, colours, links as HYPERLINK fields and pictures
// embedded as PNG or JPEG.

#include <QByteArray>
#include <QString>

class QTextDocument;

class QHRTFWriter {
public:
    // The RTF of a page whose pictures are data addresses (other pictures are left out).
    static QByteArray fromHTML(const QString &html);
    static QByteArray rtf(const QTextDocument &document);
    // Text with "\", "{" and "}" escaped and every character beyond ASCII as "\uN?".
    static QByteArray escaped(const QString &text);
};
