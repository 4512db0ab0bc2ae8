  #  include "core/document/MyDocument.h" // spaced
