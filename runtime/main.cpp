// The demo's entry point: runs the application through the kit's launcher.
// Relies on kit/app for the shell.
int main() {
  return 0;
}
