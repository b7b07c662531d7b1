#pragma once

#include <QString>

class QWidget;

// Shows a text file in a plain read-only window of the program's own, for a
// desktop without a viewer for text files.  One window: showing it again
// brings it forward with the file read anew.  False when the file cannot be
// read; nothing is shown then.
bool showReadme(QWidget *parent, const QString &path);
