#pragma once

#include <QObject>
#include <functional>
#include <memory>

class Database;
class DueRecompute;
class QLabel;
class QSpinBox;
class Registry;
struct Platform;

// The due words' options on the options tab: the desired retention (the
// share of words a learner wants still to know when they fall due, 70 to
// 99 %, stored as "DesiredRetention") and the new words a day ("NewWordsPerDay").
// Practice reads them from the settings when it needs them.
class DueOptions : public QObject
{
    Q_OBJECT
public:
    // The boxes go on `tab` on a line of their own under `above`, from
    // `left`.  `changed` is told after either changes; after a new retention,
    // once the due days of `database` (when given) are worked out for it, in
    // parts that leave the window answering (DueRecompute).
    DueOptions(Platform &platform, Registry &registry, QWidget *tab, QWidget *above, int left,
               std::function<void()> changed, std::function<std::shared_ptr<Database>()> database = {});

    QSpinBox *retention() const { return m_retention; }
    QSpinBox *newPerDay() const { return m_newPerDay; }
    // The stored values into the boxes.
    void restoreOptions();

private:
    void store(const QString &name, int value);

    Platform &m_platform;
    Registry &m_registry;
    std::function<void()> m_changed;
    std::function<std::shared_ptr<Database>()> m_database;
    DueRecompute *m_recompute = nullptr;
    QLabel *m_retentionLabel;
    QSpinBox *m_retention;
    QLabel *m_newLabel;
    QSpinBox *m_newPerDay;
    bool m_restoring = false;
};
