#pragma once

#include <QObject>
#include <QString>

class QLineEdit;
class TestRun;

// The word to translate is in a box that never has the focus: the answer
// box names it, so that a screen reader reads it when the focus lands there
// and with each new word.  Ctrl+R in the answer box has it said again.
class AskedName : public QObject
{
    Q_OBJECT
public:
    AskedName(const TestRun &run, QLineEdit *asked, QLineEdit *answer, QObject *parent = nullptr);

    // The word now asked; empty: none is (the box's own name again).
    void announce(const QString &word);
    void reread();

private:
    const TestRun &m_run;
    QLineEdit *m_asked;
    QLineEdit *m_answer;
    QString m_idleName;
};
