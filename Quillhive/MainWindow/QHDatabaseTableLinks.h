#pragma once
// What the tables of the Notes Database window ask of the main window: which window it is, its
// note list on All Notes, a note opened there, and the preview of a row.

namespace QHDatabaseTableLinks {

void install();

} // namespace QHDatabaseTableLinks
