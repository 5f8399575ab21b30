// The start camera of vevra --fit. The sheet hangs from its row 0, which stays fixed, and
// swings about that row: every particle stays within the length of the sheet, (H - 1) rows, of
// the row, so the sheet at rest and wherever it swings to lies within one sphere about the
// middle of row 0, through the far corners. The view looks at that middle from the distance at
// which the sphere just fits in the narrower of the two fields of view: the first frame shows
// the whole sheet at rest, and the run keeps it in view as it falls and as the mouse turns it
// about that point.
#pragma once

struct ViewFit {
    float distance;   // from the eye to `centre`, along the view axis
    float centre[3];  // the middle of the fixed row, which the view is turned about
};

// For a width x height sheet under a vertical field of view of `fieldOfView` degrees and a
// window of `aspect` = width / height.
ViewFit fitSheetInView(int width, int height, double fieldOfView, double aspect);
