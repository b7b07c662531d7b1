#pragma once

#include <QObject>

class Handler;
class QCheckBox;
class Registry;
class TestRun;
struct Platform;

// "Count near misses" on the options tab (setting "CountNearMisses": 0 off,
// 1 on): an answer a letter or two away from a long word, or wrong only in
// its accents, is "Almost" and leaves the word's weight as it was.  Off, the
// test grades as it always has.  Settings begun by this start take it on;
// settings from before the option came stay with the classic grading until
// the learner chooses, so that nobody's test changes under them.
class NearMissOption : public QObject
{
    Q_OBJECT
public:
    // The box goes on `tab` beside `beside`, at the left edge of `column`.
    NearMissOption(Platform &platform, Registry &registry, TestRun &run, QWidget *tab, QWidget *beside,
                   QWidget *column);

    QCheckBox *box() const { return m_box; }
    // Start-up: the stored choice, or the default for these settings.
    void restoreOption(Handler &on);
    void chkCountNearMisses_Click();

private:
    void apply(bool on);

    Platform &m_platform;
    Registry &m_registry;
    TestRun &m_run;
    QCheckBox *m_box;
    bool m_restoring = false;
};
