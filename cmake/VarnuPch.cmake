# Precompiled headers: the Qt, QCoro and test-framework headers almost every file includes.
# Parsing them once per target instead of once per file is most of a clean build's time.
# Each layer library gets the set its Qt modules allow: CORE below the design system (no Qt
# Gui), GUI for the design system, features and platform/ui, UI for views and the app.
set(VARNU_PCH_CORE
    <optional> <vector> <functional> <memory> <variant> <chrono> <algorithm>
    <QString> <QByteArray> <QList> <QStringList> <QObject> <QPointer> <QDateTime>
    <QJsonObject> <QJsonArray> <QJsonDocument> <QJsonValue> <QUrl> <QHash>
    <qcoro/qcorotask.h>)
set(VARNU_PCH_GUI ${VARNU_PCH_CORE} <QColor> <QFont> <QPainter>)
# The features' models: the GUI set, one header shared by all of them (varnu_pch_holder).
set(VARNU_PCH_FEATURE ${VARNU_PCH_GUI})
set(VARNU_PCH_UI ${VARNU_PCH_GUI} <QWidget> <QVBoxLayout> <QHBoxLayout>
    <QLabel> <QFontMetricsF> <QApplication>)
set(VARNU_PCH_TEST_CORE ${VARNU_PCH_CORE} <gtest/gtest.h> <gmock/gmock.h> <QSignalSpy> <QTest>)
set(VARNU_PCH_TEST_UI ${VARNU_PCH_UI} <gtest/gtest.h> <gmock/gmock.h> <QSignalSpy> <QTest>)

function(varnu_pch target kind)
  if(VARNU_PCH)
    target_precompile_headers(${target} PRIVATE ${VARNU_PCH_${kind}})
  endif()
endfunction()

# One precompiled header shared by every library of a kind whose libraries all compile with
# the same flags (the views: one per feature, most of them small). `name` is a library of a
# single empty file that makes it, linked like those libraries; varnu_layer reuses it.
function(varnu_pch_holder name kind)
  if(NOT VARNU_PCH)
    return()
  endif()
  set(source ${CMAKE_BINARY_DIR}/${name}.cpp)
  file(CONFIGURE OUTPUT ${source} CONTENT "// Makes the precompiled header its libraries share.\n")
  add_library(${name} STATIC ${source})
  target_link_libraries(${name} PRIVATE ${ARGN})
  set_target_properties(${name} PROPERTIES AUTOMOC OFF)
  target_precompile_headers(${name} PRIVATE ${VARNU_PCH_${kind}})
endfunction()
