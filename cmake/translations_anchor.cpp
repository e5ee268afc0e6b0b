// Anchor source of the translations resource library: the compiled translations are its resources.
