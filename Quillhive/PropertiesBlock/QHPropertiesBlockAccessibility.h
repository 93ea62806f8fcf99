#pragma once
// What screen readers are told of the block's painted views: the header and the add row are
// buttons, chips and dates are buttons while they can be edited and text otherwise, and the stars
// are a slider whose value reads "3 of 5".

namespace QHPropertiesBlockAccessibility {
// Installs the interfaces once; the block does it when it is made.
void install();
} // namespace QHPropertiesBlockAccessibility
