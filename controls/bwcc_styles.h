// Styles of the shade control, usable from the resource script.
#pragma once
#define BSS_GROUP 1  // etched frame with its caption in the top edge
#define BSS_HDIP 2   // horizontal sunken line
#define BSS_VDIP 3   // vertical sunken line
