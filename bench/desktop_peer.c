/* The peer of the desktop benchmarks: the least a GTK program with a web
 * view can be. One 720 x 520 window above others holding a WebKit view of a
 * page with a bare text box that echoes what is typed in the next frame, and
 * a key grab that shows and hides it. It prints "drawn" once its first frame
 * is on screen, as the app logs it, and "Key to rows N ms" for each key the
 * echo follows (the app's line with QUORVIX_KEY_TIMES set); it runs until
 * killed.
 *
 *   desktop_peer KEY      e.g. "<Super><Shift>p"
 */
#include <keybinder.h>
#include <stdio.h>
#include <webkit2/webkit2.h>

static void on_frame(WebKitUserContentManager *m, WebKitJavascriptResult *r, gpointer window) {
  static gboolean once = FALSE;
  if (once) return;
  once = TRUE;
  printf("drawn\n");
  fflush(stdout);
}

static void on_key_time(WebKitUserContentManager *m, WebKitJavascriptResult *r, gpointer data) {
  char *ms = jsc_value_to_string(webkit_javascript_result_get_js_value(r));
  printf("Key to rows %s ms\n", ms);
  fflush(stdout);
  g_free(ms);
}

static void on_key(const char *key, void *window) {
  GtkWidget *w = window;
  if (gtk_widget_get_visible(w)) {
    gtk_widget_hide(w);
  } else {
    gtk_widget_show(w);
    gtk_window_present_with_time(GTK_WINDOW(w), keybinder_get_current_event_time());
  }
}

int main(int argc, char **argv) {
  gtk_init(&argc, &argv);
  keybinder_init();
  GtkWidget *window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), "Peer");
  gtk_window_set_default_size(GTK_WINDOW(window), 720, 520);
  gtk_window_set_keep_above(GTK_WINDOW(window), TRUE);
  gtk_window_set_decorated(GTK_WINDOW(window), FALSE);

  WebKitUserContentManager *content = webkit_user_content_manager_new();
  g_signal_connect(content, "script-message-received::frame", G_CALLBACK(on_frame), window);
  webkit_user_content_manager_register_script_message_handler(content, "frame");
  WebKitUserScript *script = webkit_user_script_new(
      "requestAnimationFrame(() => requestAnimationFrame(() => "
      "window.webkit.messageHandlers.frame.postMessage('')));",
      WEBKIT_USER_CONTENT_INJECT_TOP_FRAME, WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_END, NULL, NULL);
  webkit_user_content_manager_add_script(content, script);
  webkit_user_script_unref(script);
  g_signal_connect(content, "script-message-received::keyTimes", G_CALLBACK(on_key_time), NULL);
  webkit_user_content_manager_register_script_message_handler(content, "keyTimes");
  script = webkit_user_script_new(
      "(() => { let started = null;"
      " addEventListener('keydown', () => { started = performance.now(); }, true);"
      " new MutationObserver(() => { if (started === null) return;"
      "  const ms = performance.now() - started; started = null;"
      "  window.webkit.messageHandlers.keyTimes.postMessage(ms.toFixed(1)); })"
      " .observe(document.getElementById('echo'),"
      "  { childList: true, subtree: true, characterData: true }); })();",
      WEBKIT_USER_CONTENT_INJECT_TOP_FRAME, WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_END, NULL, NULL);
  webkit_user_content_manager_add_script(content, script);
  webkit_user_script_unref(script);
  GtkWidget *view = webkit_web_view_new_with_user_content_manager(content);
  gtk_container_add(GTK_CONTAINER(window), view);
  webkit_web_view_load_html(
      WEBKIT_WEB_VIEW(view),
      "<!doctype html><textarea id=input autofocus></textarea><div id=echo></div><script>"
      "const box = document.getElementById('input'), echo = document.getElementById('echo');"
      "box.addEventListener('input', () => requestAnimationFrame(() => { echo.textContent = box.value; }));"
      "addEventListener('keydown', (e) => { if (e.ctrlKey && e.key === 'l') { e.preventDefault();"
      " box.value = ''; requestAnimationFrame(() => { echo.textContent = ''; }); } });"
      "</script>",
      "about:blank");
  if (argc > 1 && !keybinder_bind(argv[1], on_key, window)) {
    fprintf(stderr, "desktop_peer: cannot grab %s\n", argv[1]);
    return 1;
  }
  gtk_widget_show_all(window);
  gtk_widget_grab_focus(view);
  gtk_main();
  return 0;
}
