#pragma once
// Keeps the rows a view shows where they are when rows come or go above
// them: the current row, when it is in view, stays at its place in the
// view, else the row at the top stays at the top. Qt's views keep
// their scroll position instead, so rows inserted or removed above the
// visible ones (a folder that other programs change all the time) move
// every shown row under the user's pointer.
class QAbstractItemView;

// For View and the model it has now; ends with the view.
void KeepRowsInPlace(QAbstractItemView *View);
