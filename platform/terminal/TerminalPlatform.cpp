// Replaced by the terminal platform.
