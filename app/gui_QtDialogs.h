#pragma once

#include "app/Dialogs.h"

class QWidget;

// Message boxes and the file dialog of the desktop.
class QtDialogs : public Dialogs
{
public:
    int msgBox(const QString &prompt, int style, const QString &title = QString()) override;
    int msgBoxWithDetails(const QString &prompt, int style, const QString &title, const Details &details) override;
    void showOpen(OpenFileRequest &request) override;
};
