#pragma once
// The page view of the notification web dialog: the browser engine showing
// an address, at 100 % x DPI / 96 once a page has loaded; links that would
// open a new window go to OpenExternal instead.
#include <QString>

#include <functional>

class QWidget;

QWidget *CreateNotificationWebView(QWidget *Parent, const QString &Url,
                                   std::function<void(const QString &Url)> OpenExternal);
