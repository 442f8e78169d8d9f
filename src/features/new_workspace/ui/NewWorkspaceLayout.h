#pragma once

#include <QLabel>
#include <QStringList>
#include <QWidget>
#include <functional>

#include "features/new_workspace/NewWorkspaceModel.h"

class QHBoxLayout;

namespace varnu {

// The layout and notice pieces of the new-workspace sheet's kit.

// A notice line: a thin bar in the tone's colour beside wrapping text.
class NWRule final : public QWidget {
    Q_OBJECT
public:
    explicit NWRule(QWidget* parent = nullptr);
    void setNotice(const QString& text, Tone tone);
    QString text() const;
    Tone tone() const { return m_tone; }

    static constexpr int kBar = 2;
    static constexpr int kGap = 8;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    void applyColours();
    QLabel* m_label;
    Tone m_tone = Tone::waiting;
};

// A small explanatory text under a control.
class NWHint final : public QLabel {
    Q_OBJECT
public:
    explicit NWHint(const QString& text = {}, QWidget* parent = nullptr);
};

// A labelled form row: a 104-point label column, then the content.
class NWRow final : public QWidget {
    Q_OBJECT
public:
    // `label` empty: a continuation row, its content under the content above.
    NWRow(const QString& label, QWidget* content, QWidget* parent = nullptr);
    QWidget* content() const { return m_content; }
    void setLabel(const QString& label);

    static constexpr int kLabelWidth = 104;
    static constexpr int kGap = 12;
    static constexpr int kMinHeight = 30;

private:
    QLabel* m_label;
    QWidget* m_content;
};

// A read-only well showing a host path (its start elided when long) and short marks.
class NWPathWell final : public QWidget {
    Q_OBJECT
public:
    explicit NWPathWell(QWidget* parent = nullptr);
    void setPath(const QString& path, const QStringList& marks);
    const QString& path() const { return m_path; }
    const QStringList& marks() const { return m_marks; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QString m_path;
    QStringList m_marks;
};

// The title bar of a sheet with its close button.
class NWSheetHeader final : public QWidget {
    Q_OBJECT
public:
    NWSheetHeader(const QString& title, std::function<void()> onClose, QWidget* parent = nullptr);
    void setTitle(const QString& title);

    static constexpr int kHeight = 36;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QLabel* m_title;
};

// A column of widgets with the kit's spacing; a helper for the sections.
QWidget* nwStack(const QList<QWidget*>& children, int spacing, QWidget* parent = nullptr);

}  // namespace varnu
