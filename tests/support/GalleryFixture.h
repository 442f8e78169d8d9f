#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QWidget>
#include <optional>

#include "support/RenderChecks.h"
#include "support/ScopedTheme.h"

namespace varnu::test {

// Renders views to PNG files under a folder beside the test binary, in light (parameter
// false) and dark (true), to be looked at. The fixture installs the theme of its parameter
// with the bundled fonts and takes it down afterwards.
class GalleryFixture : public ::testing::TestWithParam<bool> {
protected:
    explicit GalleryFixture(QString folder) : m_folder(std::move(folder)) {}

    void SetUp() override {
        m_theme.emplace(GetParam());
        QDir().mkpath(outDir());
    }
    void TearDown() override { m_theme.reset(); }

    QString outDir() const {
        return QDir(QCoreApplication::applicationDirPath()).absoluteFilePath(m_folder);
    }
    // Lets the widget settle, checks that it shows something, the `expected` texts and no
    // clipped label, then writes it as "<name>-light.png" or "<name>-dark.png".
    void save(QWidget& widget, const QString& name, const QStringList& expected = {}) const {
        SCOPED_TRACE(name.toStdString());
        expectShows(widget, expected);
        const QString file =
            QStringLiteral("%1/%2-%3.png")
                .arg(outDir(), name, GetParam() ? QStringLiteral("dark") : QStringLiteral("light"));
        EXPECT_TRUE(widget.grab().save(file)) << file.toStdString();
    }

private:
    QString m_folder;
    std::optional<ScopedTheme> m_theme;
};

}  // namespace varnu::test
