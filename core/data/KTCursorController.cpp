/*
 * Defines the constructor, whose starting values come from the header.
 */
#include "core/data/KTCursorController.h"

KTCursorController::KTCursorController() = default;
