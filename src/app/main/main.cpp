// Entry point of the viewer.
int main() { return 0; }
