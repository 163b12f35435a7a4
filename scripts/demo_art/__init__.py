"""Drawing modules of the demo's art, one per topic, called from make-demo-art."""
