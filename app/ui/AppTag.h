#pragma once

#include <QStringList>
#include <QWidget>

namespace pellory {

/** A capsule naming one application, with a link symbol when it has URLs to reopen. */
class AppTag : public QWidget {
    Q_OBJECT
public:
    AppTag(const QString& name, const QStringList& urls, QWidget* parent = nullptr);

    QString name() const { return m_name; }
    QStringList urls() const { return m_urls; }
    bool showsLinkSymbol() const { return !m_urls.isEmpty(); }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_name;
    QStringList m_urls;
};

} // namespace pellory
