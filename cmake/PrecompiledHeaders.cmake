# Precompiled Qt headers.  Most of the time a compile here takes goes into
# parsing the same Qt headers again for every file; each set below is parsed
# once per build instead.  The two libraries get a set each (their Qt modules
# and definitions differ, and a precompiled header is only used by a compile
# with the same ones); the test programs share one set, made by the test
# support library.  A file gets nothing from a header it already includes
# itself.
option(VELKO_PRECOMPILED_HEADERS "Precompile the Qt headers" ON)

set(VELKO_PCH_CORE
  <QtCore/QByteArray> <QtCore/QDir> <QtCore/QFile> <QtCore/QFileInfo> <QtCore/QHash>
  <QtCore/QList> <QtCore/QObject> <QtCore/QString> <QtCore/QStringList> <QtCore/QVariant>
  <QtSql/QSqlDatabase> <QtSql/QSqlError> <QtSql/QSqlQuery> <QtSql/QSqlRecord>
  <algorithm> <functional> <memory> <optional> <vector>)
set(VELKO_PCH_WIDGETS ${VELKO_PCH_CORE}
  <QtGui/QAction> <QtGui/QKeyEvent> <QtWidgets/QApplication> <QtWidgets/QCheckBox>
  <QtWidgets/QDialog> <QtWidgets/QHeaderView> <QtWidgets/QLabel> <QtWidgets/QLineEdit>
  <QtWidgets/QListWidget> <QtWidgets/QMenu> <QtWidgets/QPushButton> <QtWidgets/QRadioButton>
  <QtWidgets/QTabWidget> <QtWidgets/QTableView> <QtWidgets/QTreeWidget> <QtWidgets/QWidget>)
set(VELKO_PCH_TESTS ${VELKO_PCH_WIDGETS} <QtTest/QSignalSpy> <QtTest/QTest>)

# velko_precompile(target CORE|WIDGETS|TESTS): `target` makes that set itself.
function(velko_precompile target set)
  if(VELKO_PRECOMPILED_HEADERS)
    target_precompile_headers(${target} PRIVATE ${VELKO_PCH_${set}})
  endif()
endfunction()

# velko_precompile_reuse(target from): `target` uses the set `from` made.
# Both must compile with the same options and definitions.
function(velko_precompile_reuse target from)
  if(VELKO_PRECOMPILED_HEADERS)
    target_precompile_headers(${target} REUSE_FROM ${from})
  endif()
endfunction()
