"""Text from the library, which hands it over as it read or wrote it."""


def text(data):
    """str of bytes: UTF-8 when they are, else Latin-1 (old card files)."""
    try:
        return data.decode("utf-8")
    except UnicodeDecodeError:
        return data.decode("latin-1")
