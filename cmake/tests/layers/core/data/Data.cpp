  #  include "document/MyDocument.h" // spaced
