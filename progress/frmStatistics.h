#pragma once

#include "progress/Statistics.h"

#include <QDialog>
#include <functional>
#include <memory>

class Database;
class Dialogs;
class QChartView;
class QLabel;
class QPushButton;
class QStackedWidget;
class QTableWidget;
struct Platform;

// Test > Statistics: how the learner is doing in the chosen categories.
// Answers per day as stacked bars by grade with the share correct as a
// line, the words due in the next days, the retention of the reviews against
// its target, the words never asked, shaky and known, the hardest words and
// each category's words known, due and new.
class frmStatistics : public QDialog
{
    Q_OBJECT
public:
    frmStatistics(const Statistics &statistics, const QString &scope, Dialogs *dialogs, QWidget *parent = nullptr);

    // Reads the figures and shows the window (not modal; it closes itself
    // away).  Returns it, or null when the figures could not be read (the
    // engine's message is then shown).
    static frmStatistics *showFor(QWidget *parent, Platform &platform, const std::shared_ptr<Database> &db,
                                  const QVector<qint64> &categoryIds, const QString &scope,
                                  const Fsrs::Parameters &parameters = Fsrs::Parameters::defaults());
    // What showFor does once this window's library is loaded (the program
    // loads it, and Qt Charts with it, when the window is first opened).
    static frmStatistics *openFor(QWidget *parent, Platform &platform, const std::shared_ptr<Database> &db,
                                  const QVector<qint64> &categoryIds, const QString &scope,
                                  const Fsrs::Parameters &parameters);

    // Writes the window's picture whole (writeWholeFile); returns an empty
    // string, or why the file was not written.
    QString saveAsPng(const QString &path);
    // Asks where "Save as PNG..." writes; tests replace it.  An empty name cancels.
    void setFileChooser(std::function<QString(QWidget *)> chooser) { m_chooseFile = std::move(chooser); }

    const Statistics &statistics() const { return m_statistics; }

private:
    std::function<QString(QWidget *)> m_chooseFile;
    void savePng();
    QWidget *makeDaysChart();
    QWidget *makeForecastChart();
    QWidget *makeHardest();
    QWidget *makeCategories();

    Statistics m_statistics;
    Dialogs *m_dialogs;
    QString m_databaseFile; // never written over by the picture
    QPushButton *m_save = nullptr;
};
