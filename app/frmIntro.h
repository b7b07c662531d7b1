#pragma once

#include <QDialog>
#include <memory>

struct Platform;

namespace Ui {
class frmIntro;
}

// The splash window during start-up, and the About box afterwards.
class frmIntro : public QDialog
{
    Q_OBJECT
public:
    explicit frmIntro(Platform &platform, QWidget *parent = nullptr);
    ~frmIntro() override;

    // Empty text, a negative step and a count of 0 or less leave the old
    // values; then lets the window repaint.
    void SetStatus(const QString &vstrText, qint32 vlngSchritt, qint32 vlngInsgesamt);

    // After start-up: the default pointer and the OK button over the status area.
    void becomeAboutBox();


    // Esc and the window manager's close: the About box goes; the splash
    // stays until start-up hides it.
    void reject() override;

signals:
    // After each SetStatus, with what the splash now shows.
    void statusShown(const QString &text, int value, int maximum);

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    std::unique_ptr<Ui::frmIntro> ui;
    bool m_aboutBox = false;
};
