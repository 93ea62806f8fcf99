#pragma once
// The Bind sheet's EPUB writer: the manuscript packaged with the pictures of the active collection
// that notes may show (canonical files inside it), HEIC and HEIF ones converted to PNG.

#include "QHCore/Bind/QHBindEPUBBuilder.h"

#include <QString>

namespace QHBindEPUBWriter {

// Picture sources of the collection at the folder.
QHBindEPUBBuilder::Pictures collectionPictures(const QString &collectionFolder);
// Offers "EPUB (ebook stores)" in the sheet.
void registerWriter();

} // namespace QHBindEPUBWriter
