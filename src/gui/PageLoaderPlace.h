#pragma once
// 超文本浏览框3: the tiny browser's place on page 采集 (16 × 24). The listing pages of a
// collection load in the page loader's own process, which its client (PageLoaderClient) speaks
// to; the widget only holds the place and owns the client.

#include <QWidget>

namespace gui {

class PageLoaderClient;

class PageLoaderPlace : public QWidget {
    Q_OBJECT
public:
    explicit PageLoaderPlace(QWidget* parent = nullptr);

    PageLoaderClient* client() const { return client_; }

private:
    PageLoaderClient* client_;
};

} // namespace gui
