#pragma once

#include <QObject>

class QAction;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QWidget;
class TestRun;
struct Platform;

// Setting a verdict right on the test tab: "I was right" (its button, Test >
// I was right and its key on the tab) counts the last answer as correct,
// Test > Take back last answer (Ctrl+Shift+Z on the tab, in the answer box
// too) undoes the last answer as if it was never given.  Both name and
// enable themselves by what the test offers; when the file refuses, the
// learner is told and the test stays as it was.
class Corrections : public QObject
{
    Q_OBJECT
public:
    struct Widgets
    {
        QTabWidget *tabs;
        QWidget *tab;      // the button goes there; the keys work there
        QLineEdit *answer;
        QAction *takeBack; // Test > Take back last answer
        QAction *wasRight; // Test > I was right
    };
    Corrections(Platform &platform, TestRun &run, const Widgets &widgets, QObject *parent = nullptr);

    QPushButton *button() const { return m_wasRight; }

    void cmdWasRight_Click();
    // The last verdict, whatever it was, is undone and its word asked again,
    // with the answer as it was typed.
    void mnuTestTakeBack_Click();
    // "I was right" and Take back follow the verdicts left.
    void update();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    Platform &m_platform;
    TestRun &m_run;
    Widgets m_ui;
    QPushButton *m_wasRight;
};
