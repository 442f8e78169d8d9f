#pragma once

#include <QWidget>
#include <map>
#include <vector>

#include "design/Palette.h"
#include "wire/WireStatus.h"

namespace varnu {

// A short coloured word on a tinted capsule.
class StatusPill : public QWidget {
    Q_OBJECT
public:
    StatusPill(const QString& text, Role tint, QWidget* parent = nullptr);
    QString text() const { return m_text; }
    Role tint() const { return m_tint; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QString m_text;
    Role m_tint;
};

// The overall state: a strip in its tone, the headline and the detail line.
class StatusOverallBanner : public QWidget {
    Q_OBJECT
public:
    explicit StatusOverallBanner(const QString& overall, QWidget* parent = nullptr);
};

// One bar per day, oldest first, coloured by how the day's checks went; hovering a bar names
// the day. For accessibility the row is one element labelled with its summary.
class StatusDayBar : public QWidget {
    Q_OBJECT
public:
    explicit StatusDayBar(std::vector<StatusDay> days, QWidget* parent = nullptr);
    // The day under a point, or -1.
    int dayAt(QPoint pos) const;
    QSize sizeHint() const override;

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent*) override;

private:
    QRectF barRect(int index) const;
    std::vector<StatusDay> m_days;
};

class StatusComponentCard : public QWidget {
    Q_OBJECT
public:
    explicit StatusComponentCard(const StatusComponent& component, QWidget* parent = nullptr);
};

class StatusIncidentCard : public QWidget {
    Q_OBJECT
public:
    StatusIncidentCard(const StatusIncident& incident,
                       const std::map<QString, QString>& componentLabels,
                       QWidget* parent = nullptr);
};

}  // namespace varnu
