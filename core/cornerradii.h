#pragma once

// The radii of a rectangle's four corners in pixels; 0 gives a sharp corner.
struct CornerRadii
{
    int topLeft = 0;
    int topRight = 0;
    int bottomLeft = 0;
    int bottomRight = 0;

    bool operator==(const CornerRadii&) const = default;
};
