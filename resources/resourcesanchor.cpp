// Anchor source of the resources library: its content is the compiled-in resource objects.
