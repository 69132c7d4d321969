#!/usr/bin/env bash
# The model level (document model, pixel algorithms, the hub's state) never includes a widget
# header, and src/Platform never includes Kavlen code outside src/Platform.
set -euo pipefail
cd "$(dirname "$0")/.."
status=0
model_files=$(ls src/Classes/*.{h,cpp} src/Classes/*/*.{h,cpp} src/Services/Global*.{h,cpp} \
  src/Services/DrawingAlgos*.{h,cpp} src/Services/BlendModes*.{h,cpp} 2>/dev/null \
  | grep -v -E '(Dialog|Widget|Controls|Panel|Button)[A-Za-z]*\.(cpp|h)$' || true)
for f in $model_files; do
  if grep -n -E '#include\s*[<"](QtWidgets/|Q(Widget|Dialog|Label|MainWindow|PushButton|Menu|LineEdit|SpinBox|ComboBox|CheckBox|ScrollArea|TabBar|TabWidget|Splitter|Application|MessageBox|FileDialog|ToolButton|Slider|GraphicsView)\b)' "$f"; then
    echo "model file includes a widget header: $f"
    status=1
  fi
  if grep -n -E '#include\s*"(UI|Main|Tools|Preferences|HandleExtensions)/' "$f"; then
    echo "model file includes user-interface code: $f"
    status=1
  fi
done
for f in src/Platform/*.{h,cpp}; do
  if grep -n -E '#include\s*"' "$f" | grep -v -E '"Platform/|"Version\.h"|"moc_|\.moc"'; then
    echo "platform file includes Kavlen code: $f"
    status=1
  fi
done
[ $status -eq 0 ] && echo "layering ok"
exit $status
