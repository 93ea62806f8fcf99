#pragma once
// The Bind Manuscript sheet made available to the windows, as the application starts: the sheet
// the menu command and the tag rows show, its save dialog through the delegate's export dialog
// hook, and the file manager that shows the written manuscript.

void registerBindSheet();
